// Threads: the UI thread only; the signal handler does nothing but write one byte to a pipe.
#include <QApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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

int quitPipe[2] = {-1, -1};
volatile sig_atomic_t quitSignal = 0;

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnQuitSignal(int signal) {
  quitSignal = signal;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  for (int s : kQuitSignals) ::sigaction(s, &fallback, nullptr);
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(quitPipe[1], &byte, 1);
}

// A logout (SIGTERM, SIGHUP) or Ctrl+C (SIGINT) closes the window as the Power button does, so
// the settings are saved and the devices let go; then the program ends by that signal, as the
// caller expects. The handler is taken once: a second signal ends the program at once, should
// the orderly close ever hang.
void CloseOnQuitSignals(quimbo::CPelorixApp& app) {
  if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, [&app, notifier] {
    char byte = 0;
    while (::read(quitPipe[0], &byte, 1) > 0) {
    }
    notifier->setEnabled(false);
    if (app.Frame()) {
      app.Frame()->close();
    } else {
      QCoreApplication::quit();
    }
  });
  struct sigaction action {};
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : kQuitSignals) ::sigaction(s, &action, nullptr);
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
    CloseOnQuitSignals(app);
    status = application.exec();
  }
  // Everything is torn down; the handler is gone, so this ends the program by the signal.
  if (quitSignal != 0) ::raise(quitSignal);
  return status;
}
