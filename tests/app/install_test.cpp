// `cmake --install` into a prefix of the test's own, then the installed program started with a
// file: it finds its private modules in lib/quimbo (the dynamic loader's log names the files it
// opened), and nothing of ours is left beside the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_media.h"

extern char** environ;

namespace quimbo {
namespace {

namespace fs = std::filesystem;
namespace tm = quimbo::testmedia;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs argv with `env` added to the test's own environment; stderr goes to `errPath`.
int Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& errPath) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envText(env);
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

TEST(Install, TheInstalledProgramLoadsItsModulesFromLibQuimbo) {
  tm::TempDir dir;
  const std::string prefix = dir.File("prefix");
  ASSERT_EQ(Spawn({QUIMBO_CMAKE, "--install", QUIMBO_BUILD_DIR, "--prefix", prefix}, {}, dir.File("install.txt")), 0)
      << ReadAll(dir.File("install.txt"));
  const fs::path modules = fs::path(prefix) / QUIMBO_MODULE_DIR;
  for (const char* name : {"libquimbo_engine.so", "libquimbo_card_mixer.so"}) {
    EXPECT_TRUE(fs::is_regular_file(modules / name)) << (modules / name);
  }
  for (const auto& entry : fs::directory_iterator(fs::path(prefix) / "bin")) {
    EXPECT_NE(entry.path().extension(), ".so") << entry.path() << " beside the program";
  }

  const std::string song = dir.File("a.wav");
  tm::WriteAudio(song, tm::Sine(440, 0.5, 0.5, 44100, 2), tm::AudioFormat::kWavS16);
  const std::string err = dir.File("stderr.txt");
  // A program that quits as soon as its window shows may end while Qt's D-Bus thread is still
  // setting up, which now and then leaves Qt's own 252 bytes behind; leaks are not this test's
  // subject, so its child does not look for them.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string noLeakCheck = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0";
  const int status = Spawn({prefix + "/bin/quimbo", song},
                         {noLeakCheck, "LD_DEBUG=files", "QUIMBO_MAPPED_MARK=quit", "QUIMBO_AUDIO_BACKEND=null",
                          "XDG_CONFIG_HOME=" + dir.File("config"), "XDG_STATE_HOME=" + dir.File("config/state")},
                         err);
  const std::string text = ReadAll(err);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_NE(text.find("quimbo-mapped "), std::string::npos) << text;
  // Each module loaded once, from the installed folder (the loader may spell it through bin/..).
  for (const char* name : {"libquimbo_engine.so", "libquimbo_card_mixer.so"}) {
    std::istringstream lines(text);
    std::string line;
    int opened = 0;
    bool fromModules = true;
    while (std::getline(lines, line)) {
      // "file=PATH [0];  generating link map": the file the dynamic loader maps (tries say less).
      const auto at = line.find("file=");
      if (at == std::string::npos || line.find("generating link map") == std::string::npos) continue;
      const std::string path = line.substr(at + 5, line.find(' ', at) - at - 5);
      if (fs::path(path).filename() != name) continue;
      ++opened;
      std::error_code ec;
      fromModules = fromModules && fs::equivalent(fs::path(path).parent_path(), modules, ec);
    }
    EXPECT_EQ(opened, 1) << name << "\n" << text;
    EXPECT_TRUE(fromModules) << name << "\n" << text;
  }
  EXPECT_EQ(text.find("cannot load"), std::string::npos) << text;
  EXPECT_EQ(text.find("no mixer"), std::string::npos) << text;
}

}  // namespace
}  // namespace quimbo
