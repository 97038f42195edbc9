// Threads: the UI thread only; the quit signals reach it through quit_signals.h.
#include <QApplication>
#include <QDialog>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/pelorix_app.h"
#include "platform/system/quit_signals.h"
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

// A logout (SIGTERM, SIGHUP) or Ctrl+C (SIGINT) closes the window as the Power button does, so
// the settings are saved and the devices let go; then the program ends by that signal, as the
// caller expects. The signal may arrive while a file dialog or the measuring progress runs its
// own loop inside a command: closing the window there would free the dialog or the view under
// that loop. So open dialogs and menus are dismissed, every event loop is told to return, and
// the window closes only after the main loop has returned, when no command is running.
void CloseOnQuitSignals() {
  quimbo::system::CatchQuitSignals([] {
    for (int i = 0; i < 64; ++i) {  // a dialog that refuses to go cannot hold the quit
      if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
      } else if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
          dialog->reject();
        } else {
          modal->close();
        }
      } else {
        break;
      }
    }
    QCoreApplication::exit(0);  // every running event loop, innermost first
  });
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
  int status = 0;
  {
    QApplication application(argc, argv);
#if QUIMBO_HAVE_RESOURCES
    quimbo::InitResources();
#endif
    quimbo::CPelorixApp app;
    quimbo::CPelorixApp::Options options;
    // Qt has taken its own options out of argv; the rest are bytes as the system gave them.
    for (int i = 1; i < argc; ++i) options.arguments.emplace_back(argv[i]);
    if (!app.InitInstance(options)) return 1;
    CloseOnQuitSignals();
    status = application.exec();
    if (quimbo::system::CaughtQuitSignal() != 0 && app.Frame()) app.Frame()->close();
  }
  // Everything is torn down (the frame and the view with it): end by the signal, if one came.
  quimbo::system::EndByCaughtQuitSignal();
  return status;
}
