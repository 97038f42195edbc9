#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/pelorix_app.h"
#include "platform/system/startup_marks.h"

#if QUIMBO_HAVE_RESOURCES
#include "init_resources.h"
#endif

namespace {

bool Unset(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0';
}

// Started from a menu or a terminal without a desktop session, Qt would abort (and leave a core)
// after a page of advice; one line says what is wrong and the program ends with an error.
bool NoDisplay(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0) return false;  // Qt's own choice of platform
  }
  return Unset("QT_QPA_PLATFORM") && Unset("DISPLAY") && Unset("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  quimbo::system::MarkProgramStart();
  if (NoDisplay(argc, argv)) {
    std::fputs("quimbo: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
               "run it from a desktop session\n",
               stderr);
    return 1;
  }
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
