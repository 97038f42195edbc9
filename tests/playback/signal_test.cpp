// The program, playing, still ends on SIGTERM and SIGINT (Ctrl+C in the terminal that started
// it) like any other program.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "test_media.h"

extern char** environ;

namespace {

namespace tm = quimbo::testmedia;

// Waits for the child up to `seconds`; -1 when it is still running.
int WaitStatus(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

TEST(ProgramSignals, APlayingProgramEndsOnTermAndInt) {
  tm::QuietFfmpegLog();
  tm::TempDir dir;
  const std::string song = dir.File("long.wav");
  tm::WriteAudio(song, tm::Sine(440, 0.3, 20.0, 48000, 2), tm::AudioFormat::kWavS16);
  tm::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  tm::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
  tm::ScopedEnv config("XDG_CONFIG_HOME", dir.Path().c_str());
  tm::ScopedEnv state("XDG_STATE_HOME", (dir.Path() + "/state").c_str());
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    char program[] = QUIMBO_PROGRAM;
    std::string arg = song;
    char* argv[] = {program, arg.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // started and playing
    ASSERT_EQ(kill(pid, sig), 0);
    const int status = WaitStatus(pid, 20);
    if (status == -1) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      FAIL() << "still running after the signal";
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
  }
}

}  // namespace
