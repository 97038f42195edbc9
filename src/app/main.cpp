#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/pelorix_app.h"

#if QUIMBO_HAVE_RESOURCES
#include "init_resources.h"
#endif

int main(int argc, char** argv) {
  // For the start-up benchmark: when the program's own code begins (after the loader's work).
  if (std::getenv("QUIMBO_MAPPED_MARK")) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(stderr, "quimbo-main %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  }
  QApplication application(argc, argv);
#if QUIMBO_HAVE_RESOURCES
  quimbo::InitResources();
#endif
  quimbo::CPelorixApp app;
  quimbo::CPelorixApp::Options options;
  options.arguments = QApplication::arguments().mid(1);
  if (!app.InitInstance(options)) return 1;
  return application.exec();
}
