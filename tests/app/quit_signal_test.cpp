// The program itself, playing a file, ended by a logout's SIGTERM, a hang-up or Ctrl+C: it closes
// as the Power button does, so its settings file is written, and still ends by that signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_media.h"

extern char** environ;

namespace quimbo {
namespace {

namespace tm = quimbo::testmedia;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Called once, after the first signal: a second one, as a logout's SIGHUP after its SIGTERM.
using Then = std::function<void(pid_t)>;

// Starts the program on `file` with its settings in folder, waits for its window to show, sends
// signal (then runs `then`) and returns the wait status; err gets what it wrote to stderr.
int RunUntilSignal(const std::string& folder, const std::string& file, int signal, std::string& err,
                   const Then& then = {}) {
  tm::ScopedEnv marks("QUIMBO_MAPPED_MARK", "1");  // prints "quimbo-mapped" when the window shows
  tm::ScopedEnv config("XDG_CONFIG_HOME", folder.c_str());
  tm::ScopedEnv state("XDG_STATE_HOME", (folder + "/state").c_str());
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(QUIMBO_PROGRAM), const_cast<char*>(file.c_str()), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // a group of its own, as `timeout` makes
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, QUIMBO_PROGRAM, &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return -1;
  }
  char buffer[4096];
  bool signalled = false;
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    err.append(buffer, std::size_t(n));
    if (!signalled && err.find("quimbo-mapped ") != std::string::npos) {
      kill(pid, signal);
      signalled = true;
      if (then) then(pid);
    }
  }
  close(out[0]);
  int status = -1;
  waitpid(pid, &status, 0);
  return status;
}

TEST(QuitSignal, ClosesThePlayingProgramInOrderAndKeepsItsSettings) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    tm::TempDir dir;
    const std::string file = dir.File("tone.wav");
    tm::WriteAudio(file, tm::Sine(440, 5.0, 0.5, 44100, 2), tm::AudioFormat::kWavS16);
    std::string err;
    const int status = RunUntilSignal(dir.Path(), file, signal, err);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status << "\n" << err;
    const std::string settings = ReadAll(dir.File("quimbo/quimbo.ini"));
    EXPECT_NE(settings.find("[Settings]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Position_X="), std::string::npos) << settings;
  }
}

// The same request sent twice at once: `timeout` signals the program and then its whole group; a
// logout sends SIGHUP right after SIGTERM. The second is no order to end before the settings are
// written: the program closes in order and ends by one of the two (two signals pending at once
// are taken lowest number first, so a logout's SIGHUP may come in before its SIGTERM).
TEST(QuitSignal, TheSameRequestSentTwiceAtOnceStillClosesInOrder) {
  struct Twice {
    const char* what;
    Then then;
    int second;
  };
  const Twice cases[] = {
      {"timeout", [](pid_t pid) { kill(-pid, SIGTERM); }, SIGTERM},
      {"logout", [](pid_t pid) { kill(pid, SIGHUP); }, SIGHUP},
  };
  for (const auto& [what, then, second] : cases) {
    SCOPED_TRACE(what);
    tm::TempDir dir;
    const std::string file = dir.File("tone.wav");
    tm::WriteAudio(file, tm::Sine(440, 5.0, 0.5, 44100, 2), tm::AudioFormat::kWavS16);
    std::string err;
    const int status = RunUntilSignal(dir.Path(), file, SIGTERM, err, then);
    EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGTERM || WTERMSIG(status) == second)) << status << "\n"
                                                                                                   << err;
    const std::string settings = ReadAll(dir.File("quimbo/quimbo.ini"));
    EXPECT_NE(settings.find("Position_X="), std::string::npos) << settings;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("quimbo"))) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"quimbo.ini"});
  }
}

// A second signal during the closing save (a logout's SIGTERM then SIGHUP; `timeout` signalling
// the whole group) waits until the settings are written whole, and then ends the program: no
// temporary file is left beside them, and the file holds this run's values and every line the
// user put there. The settings are made large so that the save takes a while; the second signal
// goes as soon as the save opens them.
TEST(QuitSignal, ASecondSignalDuringTheClosingSaveWaitsForTheSave) {
  for (int second : {SIGTERM, SIGHUP, SIGTERM}) {
    SCOPED_TRACE(strsignal(second));
    tm::TempDir dir;
    const std::string folder = dir.File("quimbo");
    std::filesystem::create_directories(folder);
    // Out of range: read as -3000, 1 and 0, and written back so.
    std::string old = "[Settings]\nVolume=-99999\nMute=7\nRepeat=9\n";
    for (int i = 0; i < 3000; ++i) old += "; " + std::string(1000, char('a' + i % 26)) + "\n";
    old += "[Other]\nKept=1\n";
    std::ofstream(folder + "/quimbo.ini", std::ios::binary) << old;
    const std::string file = dir.File("tone.wav");
    tm::WriteAudio(file, tm::Sine(440, 5.0, 0.5, 44100, 2), tm::AudioFormat::kWavS16);

    bool sent = false;
    const Then duringTheSave = [&](pid_t pid) {
      const int watch = inotify_init1(IN_CLOEXEC);
      if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_OPEN | IN_CREATE) < 0) return;
      pollfd p{watch, POLLIN, 0};
      if (poll(&p, 1, 60000) == 1) sent = kill(pid, second) == 0;
      close(watch);
    };
    std::string err;
    const int status = RunUntilSignal(dir.Path(), file, SIGTERM, err, duringTheSave);
    ASSERT_TRUE(sent) << "the settings were never opened after the first signal\n" << err;
    EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGTERM || WTERMSIG(status) == second)) << status << "\n" << err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"quimbo.ini"});
    const std::string now = ReadAll(folder + "/quimbo.ini");
    for (const char* line : {"\nVolume=-3000\n", "\nMute=1\n", "\nRepeat=0\n", "\nPosition_X=", "\nSkin_File=",
                             "\n[Other]\nKept=1\n"}) {
      EXPECT_NE(now.find(line), std::string::npos) << line;
    }
    EXPECT_NE(now.find(old.substr(old.find(';'), old.find("[Other]") - old.find(';'))), std::string::npos)
        << "the user's lines are not kept whole";
  }
}

}  // namespace
}  // namespace quimbo
