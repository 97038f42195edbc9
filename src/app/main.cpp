#include <QApplication>

#include "app/pelorix_app.h"
#include "platform/system/startup_marks.h"

#if QUIMBO_HAVE_RESOURCES
#include "init_resources.h"
#endif

int main(int argc, char** argv) {
  quimbo::system::MarkProgramStart();
  QApplication application(argc, argv);
#if QUIMBO_HAVE_RESOURCES
  quimbo::InitResources();
#endif
  quimbo::CPelorixApp app;
  quimbo::CPelorixApp::Options options;
  // Qt has taken its own options out of argv; the rest are bytes as the system gave them.
  for (int i = 1; i < argc; ++i) options.arguments.emplace_back(argv[i]);
  if (!app.InitInstance(options)) return 1;
  return application.exec();
}
