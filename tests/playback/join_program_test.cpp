// The whole program on the real engine and card, commands given in the last moments of an item,
// while the file that follows is already read into the voice behind it: what is heard after the
// command, and what the face names, must be what the command asks for. The card's output goes to
// SDL's disk driver in real time. The card is program-wide, so each case runs in a process of its
// own (CTest runs every case alone).
#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/pelorix_app.h"
#include "face/layout.h"
#include "playback/media_player2.h"
#include "../app/run_until.h"
#include "test_media.h"

namespace quimbo {
namespace {

namespace tm = testmedia;
constexpr int kRate = 48000;

// The tones heard one after the other: each run of 20 ms windows of one frequency (to the
// nearest 10 Hz), from the first sound to the last; runs shorter than 60 ms (a fade, a window
// across a change) are left out.
std::vector<std::pair<int, double>> ToneRuns(const tm::Audio& heard) {
  const std::vector<float> left = heard.Channel(0);
  const size_t window = kRate / 50;
  std::vector<std::pair<int, double>> runs;
  int last = -1;
  double length = 0;
  auto close = [&] {
    if (last > 0 && length >= 0.06) {
      if (!runs.empty() && runs.back().first == last) {
        runs.back().second += length;
      } else {
        runs.emplace_back(last, length);
      }
    }
  };
  for (size_t at = 0; at + window <= left.size(); at += window) {
    const int f = tm::Rms(left, at, at + window) < 0.05
                      ? 0
                      : static_cast<int>(std::lround(tm::EstimateFrequency(left, kRate, at, at + window) / 10) * 10);
    if (f != last) {
      close();
      last = f;
      length = 0;
    }
    length += 1.0 / 50;
  }
  close();
  return runs;
}

std::string Describe(const std::vector<std::pair<int, double>>& runs) {
  std::string s;
  for (const auto& [f, seconds] : runs) s += std::to_string(f) + " Hz " + std::to_string(seconds) + " s; ";
  return s;
}

class JoinProgram : public ::testing::Test {
 public:
  // Three files of 2 s, each its own tone, on the command line.
  void SetUp() override {
    tm::QuietFfmpegLog();
    const int tones[] = {440, 1000, 2500};
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
      std::string name = "f";  // appended: GCC 12 at -O2 takes "f" + string for an overlapping copy
      name += std::to_string(i);
      name += ".wav";
      files.push_back(dir.File(name));
      tm::WriteAudio(files.back(), tm::FadeEdges(tm::Sine(tones[i], 0.5, 2.0, kRate, 2), 0.002),
                     tm::AudioFormat::kWavS16);
    }
    CPelorixApp::Options options;
    options.arguments = files;
    ASSERT_TRUE(app.InitInstance(options));
    view = app.View();
    ASSERT_TRUE(RunUntil([&] { return !view->Measuring(); }));
  }
  void Click(QPoint at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(view, &event);
    }
  }

  tm::TempDir dir;
  tm::DiskAudioOutput out{dir.File("out.raw")};
  tm::ScopedEnv paced{"SDL_DISKAUDIODELAY", nullptr};  // the disk driver keeps real time
  CPelorixApp app;
  CPelorixView* view = nullptr;
};

// A command given 0.2 s before the first file's end, and the tones heard after it, each with its
// length (0: any length).
struct LateCommand {
  const char* name;
  std::function<void(JoinProgram&)> command;
  std::vector<std::pair<int, double>> heard;
};

void PrintTo(const LateCommand& c, std::ostream* os) { *os << c.name; }

class LateCommands : public JoinProgram, public ::testing::WithParamInterface<LateCommand> {};

TEST_P(LateCommands, AreWhatIsHeard) {
  const LateCommand& c = GetParam();
  ASSERT_TRUE(RunUntil([&] {
    return view->PlaylistModel().currentIndex == 0 && view->MediaPlayer()->GetCurrentPosition() >= 1.8;
  }));
  c.command(*this);
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetPlayState() != PlayState::kPlaying; }));
  QApplication::processEvents();
  const auto runs = ToneRuns(out.Read(kRate));
  ASSERT_EQ(runs.size(), c.heard.size()) << Describe(runs);
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].first, c.heard[i].first) << Describe(runs);
    if (c.heard[i].second > 0) {
      EXPECT_NEAR(runs[i].second, c.heard[i].second, 0.1) << Describe(runs);
    }
  }
}

// Each case in a process of its own (the card): CTest runs each instance alone.
INSTANTIATE_TEST_SUITE_P(
    JustBeforeTheJoin, LateCommands,
    ::testing::Values(
        LateCommand{"Next", [](JoinProgram& t) { t.view->OnCommand(ID_BTN_NEXT); }, {{440, 0}, {1000, 2.0}, {2500, 2.0}}},
        // The bar's start: the first file again from 0 s, then the second.
        LateCommand{"Seek", [](JoinProgram& t) { t.Click(QPoint(10, 140)); }, {{440, 3.8}, {1000, 2.0}, {2500, 2.0}}},
        // A removal restarts the list: the end of the playing item starts the list's first item.
        LateCommand{"Remove",
                    [](JoinProgram& t) {
                      t.Click(QPoint(50, 165 + 12 + 6));  // picks the second row
                      t.view->OnCommand(ID_BTN_PL_REMOVE);
                    },
                    {{440, 4.0}, {2500, 2.0}}},
        // The first file plays on to its end, detached from the empty list, and nothing follows.
        LateCommand{"Clear", [](JoinProgram& t) { t.view->OnCommand(ID_BTN_PL_CLEAR); }, {{440, 2.0}}},
        LateCommand{"Stop", [](JoinProgram& t) { t.view->OnCommand(ID_BTN_STOP); }, {{440, 0}}},
        // From the first row, Previous wraps to the last, after which the list ends.
        LateCommand{"Previous", [](JoinProgram& t) { t.view->OnCommand(ID_BTN_PREV); }, {{440, 0}, {2500, 2.0}}},
        // Paused for a while, then played on: nothing of either file lost or doubled.
        LateCommand{"PauseAndPlay",
                    [](JoinProgram& t) {
                      t.view->OnCommand(ID_BTN_PAUSE);
                      for (int i = 0; i < 50; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
                      t.view->OnCommand(ID_BTN_PLAY);
                    },
                    {{440, 2.0}, {1000, 2.0}, {2500, 2.0}}}),
    [](const ::testing::TestParamInfo<LateCommand>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quimbo
