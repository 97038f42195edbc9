// The program itself, playing a file, ended by a logout's SIGTERM, a hang-up or Ctrl+C: it closes
// as the Power button does, so its settings file is written, and still ends by that signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

// Starts the program on `file` with its settings in folder, waits for its window to show, sends
// signal and returns the wait status; err gets what it wrote to stderr.
int RunUntilSignal(const std::string& folder, const std::string& file, int signal, std::string& err) {
  tm::ScopedEnv marks("QUIMBO_MAPPED_MARK", "1");  // prints "quimbo-mapped" when the window shows
  tm::ScopedEnv config("XDG_CONFIG_HOME", folder.c_str());
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(QUIMBO_PROGRAM), const_cast<char*>(file.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, QUIMBO_PROGRAM, &actions, nullptr, argv, environ);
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

}  // namespace
}  // namespace quimbo
