// The quit signals in a child process of their own (they end it): the first is caught, a copy
// right after it changes nothing, a later one ends the process at once, and one that comes
// during a hold waits until the hold ends.
#include "platform/system/quit_signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace quimbo::system {
namespace {

struct Row {
  const char* what;
  bool pastTheCopyWindow;  // the second signal more than two seconds after the first
  bool held;               // the second signal during a HoldQuitSignals
  const char* says;        // what the child wrote before it ended
  int endsBy;              // 0: it ran to its end
};

// The child catches the quit signals, is sent SIGTERM, then SIGHUP as the row says, writes
// "A" after the SIGHUP and "B" after the hold, and ends by EndByCaughtQuitSignal.
int RunChild(const Row& row, std::string& said) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    int argc = 1;
    char name[] = "child";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    CatchQuitSignals([] {});
    raise(SIGTERM);
    if (CaughtQuitSignal() != SIGTERM) _exit(3);
    if (row.pastTheCopyWindow) std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    {
      std::optional<HoldQuitSignals> hold;
      if (row.held) hold.emplace();
      raise(SIGHUP);
      [[maybe_unused]] ssize_t n = write(out[1], "A", 1);
    }
    [[maybe_unused]] ssize_t n = write(out[1], "B", 1);
    EndByCaughtQuitSignal();
    _exit(0);
  }
  close(out[1]);
  char buffer[16];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
  close(out[0]);
  int status = -1;
  waitpid(pid, &status, 0);
  return status;
}

TEST(QuitSignals, ASecondSignalIsACopyEndsAtOnceOrWaitsForTheHold) {
  for (const Row& row : {Row{"a copy at once", false, false, "AB", SIGTERM},
                         Row{"a copy during the hold", false, true, "AB", SIGTERM},
                         Row{"later: ends at once", true, false, "", SIGHUP},
                         Row{"later, during the hold: after it", true, true, "A", SIGHUP}}) {
    SCOPED_TRACE(row.what);
    std::string said;
    const int status = RunChild(row, said);
    EXPECT_EQ(said, row.says);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.endsBy) << status;
  }
}

}  // namespace
}  // namespace quimbo::system
