// The program itself, started with file names that are not valid UTF-8: the names reach the open
// as the same bytes, so an existing "caf\xe9.wav" is taken and only a missing one is skipped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_media.h"

extern char** environ;

namespace quimbo {
namespace {

namespace tm = quimbo::testmedia;

struct ProgramRun {
  int status = -1;
  std::string err;
};

// Runs the program in folder with the arguments as raw bytes, until its window first shows.
ProgramRun RunProgram(const std::string& folder, const std::vector<std::string>& arguments) {
  const std::string errPath = folder + "/stderr.txt";
  std::vector<char*> argv{const_cast<char*>(QUIMBO_PROGRAM)};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  setenv("QUIMBO_MAPPED_MARK", "quit", 1);
  // Quitting as soon as the window shows may end while Qt's D-Bus thread is still setting up,
  // which now and then leaves Qt's own 252 bytes behind: the child does not look for leaks.
  const char* asan = getenv("ASAN_OPTIONS");
  const std::string oldAsan = asan ? asan : "";
  setenv("ASAN_OPTIONS", (oldAsan + ":detect_leaks=0").c_str(), 1);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);  // its settings stay in the test's folder
  setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);  // and the list it keeps
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string oldDir(4096, '\0');
  ProgramRun run;
  if (getcwd(oldDir.data(), oldDir.size()) && chdir(folder.c_str()) == 0) {
    pid_t pid = 0;
    if (posix_spawn(&pid, QUIMBO_PROGRAM, &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &run.status, 0);
    EXPECT_EQ(chdir(oldDir.c_str()), 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  unsetenv("QUIMBO_MAPPED_MARK");
  if (asan) {
    setenv("ASAN_OPTIONS", oldAsan.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
  std::ifstream in(errPath);
  std::stringstream text;
  text << in.rdbuf();
  run.err = text.str();
  return run;
}

TEST(CommandLine, NamesThatAreNotUtf8ReachTheOpenAsTheSameBytes) {
  tm::TempDir dir;
  const std::string name = "caf\xe9.wav";
  tm::WriteAudio(dir.File(name), tm::Sine(440, 0.5, 0.5, 44100, 2), tm::AudioFormat::kWavS16);
  struct Case {
    std::string argument;
    bool skipped;
  };
  const Case cases[] = {
      {name, false},                     // relative, from the working folder
      {dir.File(name), false},           // absolute
      {dir.File("caf\xe9-gone.wav"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const ProgramRun run = RunProgram(dir.Path(), {c.argument});
    ASSERT_TRUE(WIFEXITED(run.status)) << run.err;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.err;
    EXPECT_NE(run.err.find("quimbo-mapped "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("skipped") != std::string::npos, c.skipped) << run.err;
    if (c.skipped) {
      EXPECT_NE(run.err.find("caf\xe9-gone.wav"), std::string::npos) << "named as given";
    }
  }
}

}  // namespace
}  // namespace quimbo
