// A quit signal (a logout's SIGTERM or SIGHUP, Ctrl+C's SIGINT) that arrives while a file dialog
// or the measuring progress is up: the real program on a private X server, the dialog brought up
// by a click on the face's button, as a user does. The program closes as the Power button closes
// it (its settings written) and ends by that signal, never by a crash of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_media.h"
#include "x_program.h"

namespace quimbo {
namespace {

namespace tm = quimbo::testmedia;
namespace fs = std::filesystem;

constexpr int kWindowX = 100, kWindowY = 100;  // where the settings place the frame
constexpr int kFaceX = kWindowX + 3, kFaceY = kWindowY + 3;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool Shows(const std::vector<std::string>& windows, const std::string& name) {
  return std::find(windows.begin(), windows.end(), name) != windows.end();
}

struct Row {
  const char* what;
  int x, y;  // the button's face point
  int signal;
  bool measure;  // answer the dialog with a long list, and signal while it is measured
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.what; }

class QuitWithDialog : public ::testing::TestWithParam<Row> {};

TEST_P(QuitWithDialog, ClosesInOrderAndEndsByTheSignal) {
  const Row& row = GetParam();
  xprogram::XServer x;
  ASSERT_TRUE(x.Ok()) << "no Xvfb";
  tm::TempDir dir;
  const std::string config = dir.File("config");
  fs::create_directories(config + "/quimbo");
  // Volume=-99999 is out of range: the program reads it as -3000 and writes that back.
  std::ofstream(config + "/quimbo/quimbo.ini") << "[Settings]\nPosition_X=" << kWindowX << "\nPosition_Y=" << kWindowY
                                               << "\nVolume=-99999\n";
  const std::string tone = dir.File("tone.wav");
  tm::WriteAudio(tone, tm::Sine(440, 0.3, 0.2, 44100, 2), tm::AudioFormat::kWavS16);
  const std::string list = dir.File("long.pla");
  {
    std::ofstream out(list, std::ios::binary);
    for (int i = 0; i < 30000; ++i) out << tone << '\0';
  }

  // A file on the command line, so that Save has a list to save.
  xprogram::Program program(x, config, {tone}, dir.File("stderr.txt"));
  ASSERT_TRUE(program.WaitForWindows(1)) << "the face never showed";
  // The file joins the list once it has been measured, which may be after the face shows: until
  // then Save has nothing to save and does nothing, so it is clicked again as a user would. (The
  // other buttons always open their dialog: one click, so no second dialog follows the first.)
  const bool untilListed = std::string(row.what) == "Save";
  bool dialog = false;
  for (int i = 0; i < (untilListed ? 10 : 1) && !dialog; ++i) {
    program.Click(kFaceX + row.x, kFaceY + row.y);
    dialog = program.WaitForWindows(2, untilListed ? 3000 : 30000);
  }
  ASSERT_TRUE(dialog) << "no dialog came up";
  if (row.measure) {
    // Typed into the dialog's name field and Enter pressed; on a loaded machine the name
    // completer can take keys, so a name not taken within a few seconds is typed again.
    bool measuring = false;
    std::vector<std::string> windows;
    for (int step = 0; step < 1200 && !measuring; ++step) {
      windows = program.VisibleWindows();
      if (Shows(windows, "Open")) {
        if (step % 60 == 0) {
          program.Key("ctrl+a");
          program.Type(list);
        }
        if (step % 20 == 0) program.Key("Return");  // the completer may take the first Enter
      } else {
        // The file dialog is gone; the progress is a window of its own beside the face.
        measuring = std::any_of(windows.begin(), windows.end(), [](const std::string& w) { return w != "Quimbo"; });
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string shown;
    for (const std::string& w : windows) shown += " [" + w + "]";
    ASSERT_TRUE(measuring) << "the measuring progress never showed; windows:" << shown;
  }
  ASSERT_EQ(kill(program.Pid(), row.signal), 0);
  const int status = program.Wait();
  const std::string err = ReadAll(dir.File("stderr.txt"));
  ASSERT_NE(status, -1) << "still running after the signal\n" << err;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << "status " << status << "\n" << err;
  const std::string settings = ReadAll(config + "/quimbo/quimbo.ini");
  EXPECT_NE(settings.find("Volume=-3000"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Position_X=100"), std::string::npos) << settings;
  EXPECT_EQ(Names(config + "/quimbo"), std::vector<std::string>{"quimbo.ini"});
}

INSTANTIATE_TEST_SUITE_P(Dialogs, QuitWithDialog,
                         ::testing::Values(Row{"Load", 110, 240, SIGTERM, false}, Row{"Add", 20, 240, SIGHUP, false},
                                           Row{"Open", 212, 47, SIGINT, false}, Row{"Save", 140, 240, SIGTERM, false},
                                           Row{"Attributes", 185, 235, SIGHUP, false},
                                           Row{"Measuring", 110, 240, SIGTERM, true}),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace quimbo
