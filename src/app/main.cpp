// Threads: the UI thread only; the quit signals reach it through quit_signals.h.
#include <QApplication>
#include <QDBusConnection>
#include <QDialog>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/pelorix_app.h"
#include "app/settings.h"
#include "desktop/command_line.h"
#include "desktop/mpris_service.h"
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
bool NoDisplay(const std::vector<std::string>& qtArguments) {
  for (const std::string& a : qtArguments) {
    if (a.starts_with("-platform") || a.starts_with("--platform")) return false;  // Qt's own choice of platform
  }
  return Unset("QT_QPA_PLATFORM") && Unset("DISPLAY") && Unset("WAYLAND_DISPLAY");
}

// Without a display a second start can still hand its files to the Quimbo that runs.
bool HandOffWithoutDisplay(const quimbo::desktop::Request& request, char* program) {
  int argc = 1;
  char* argv[] = {program, nullptr};
  QCoreApplication core(argc, argv);
  return quimbo::desktop::HandOffOnSessionBus(request);
}


// A logout (SIGTERM, SIGHUP) or Ctrl+C (SIGINT) closes the window as the Power button does, so
// the settings are saved and the devices let go; then the program ends by that signal, as the
// caller expects. The signal may arrive while a file dialog runs its own loop inside a command
// (the files still being measured are the worker's, which the view ends): closing the window there would free the dialog or the view under
// that loop. So open dialogs and menus are dismissed, every event loop is told to return, and
// the window closes only after the main loop has returned, when no command is running.
void EndEveryLoop() {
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
}

void CloseOnQuitSignals() { quimbo::system::CatchQuitSignals(&EndEveryLoop); }

bool quitFromDesktop = false;

// The desktop's calls reach the program that runs: the window comes forward, or closes as the
// Power button closes it (the settings are saved), by the same path as a quit signal. Files
// wait while a dialog or a menu runs its own loop.
void AttachDesktop(quimbo::desktop::DesktopService& service, quimbo::CPelorixApp& app) {
  quimbo::CPelorixView* view = app.View();
  auto raise = [&app] {
    if (quimbo::CMainFrame* frame = app.Frame()) {
      frame->showNormal();
      frame->raise();
      frame->activateWindow();
    }
  };
  auto quit = [] {
    quitFromDesktop = true;
    EndEveryLoop();
  };
  auto busy = [] { return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr; };
  service.Attach(&view->Desktop(), view, raise, quit, busy);
}

}  // namespace

int main(int argc, char** argv) {
  namespace desktop = quimbo::desktop;
  quimbo::system::MarkProgramStart();
  const desktop::CommandLine line = desktop::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (line.action != desktop::CommandLine::Action::kRun) {
    std::fputs(line.message.c_str(), line.action == desktop::CommandLine::Action::kError ? stderr : stdout);
    return line.Status();
  }
  const desktop::Request request{line.files, line.enqueue, line.commands};
  if (NoDisplay(line.qtArguments)) {
    if (!line.newInstance && HandOffWithoutDisplay(request, argv[0])) return 0;
    std::fputs("quimbo: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
               "run it from a desktop session\n",
               stderr);
    return 1;
  }
  // Qt sees only its own options; the names and ours never reach it.
  std::vector<char*> qtArgv{argv[0]};
  for (const std::string& a : line.qtArguments) qtArgv.push_back(const_cast<char*>(a.c_str()));
  int qtArgc = static_cast<int>(qtArgv.size());
  qtArgv.push_back(nullptr);
  int status = 0;
  {
    QApplication application(qtArgc, qtArgv.data());
#if QUIMBO_HAVE_RESOURCES
    quimbo::InitResources();
#endif
    quimbo::system::WatchBusiestStretch();
    // With --new-instance the program stays off the bus: the name belongs to the first.
    desktop::DesktopService service(line.newInstance ? QDBusConnection(QStringLiteral("quimbo-no-bus"))
                                                     : QDBusConnection::sessionBus());
    if (!line.newInstance && service.ClaimOrHandOff(request) == desktop::DesktopService::Claim::kHandedOff) return 0;
    if (!quimbo::LockSettings()) {
      std::fputs("quimbo: another Quimbo owns the settings; this one will not save them\n", stderr);
    }
    quimbo::CPelorixApp app;
    quimbo::CPelorixApp::Options options;
    options.arguments = line.files;
    options.enqueue = line.enqueue;
    if (!app.InitInstance(options)) return 1;
    AttachDesktop(service, app);
    service.Handle({{}, false, line.commands});
    CloseOnQuitSignals();
    status = application.exec();
    if ((quimbo::system::CaughtQuitSignal() != 0 || quitFromDesktop) && app.Frame()) app.Frame()->close();
  }
  // Everything is torn down (the frame and the view with it): end by the signal, if one came.
  quimbo::system::EndByCaughtQuitSignal();
  return status;
}
