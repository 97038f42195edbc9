// CMediaPlayer2 as the program uses it: events on the Qt thread, stale ones dropped, the step
// arithmetic, the measuring probe. (The picture window: media_player2_picture_test.cpp.)
#include "playback/media_player2.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <fstream>

#include "platform/media/media_engine.h"
#include "player2_fixture.h"

namespace quimbo {
namespace {

// Without widgets: the hand-off from the engine's threads is all QtCore, so this file also runs
// in the thread-checked build.
class Player2 : public Player2Fixture {
 protected:
  static void SetUpTestSuite() { MakeApplication<QCoreApplication>(); }
};

TEST_F(Player2, PlaysOnSettingTheFileAndEndsOnceOnTheUiThread) {
  CMediaPlayer2 player(Card());
  EXPECT_EQ(player.GetPlayState(), PlayState::kNothingOpen);
  int ends = 0;
  bool onUiThread = true;
  std::vector<std::pair<PlayState, PlayState>> changes;
  player.onEndOfStream = [&](int32_t) {
    ++ends;
    onUiThread = onUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
  };
  player.onPlayStateChange = [&](PlayState o, PlayState n) { changes.emplace_back(o, n); };
  player.SetFileName(Sine("a.wav", 0.4));
  EXPECT_EQ(player.GetPlayState(), PlayState::kPlaying) << "no separate Play needed";
  EXPECT_NEAR(player.GetDuration(), 0.4, 0.01);
  ASSERT_TRUE(Spin([&] { return ends > 0; }));
  SpinFor(300);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(onUiThread);
  EXPECT_EQ(player.GetPlayState(), PlayState::kStopped);
  EXPECT_EQ(changes, (std::vector<std::pair<PlayState, PlayState>>{{PlayState::kNothingOpen, PlayState::kStopped},
                                                                 {PlayState::kStopped, PlayState::kPlaying},
                                                                 {PlayState::kPlaying, PlayState::kStopped}}));
}

TEST_F(Player2, EventsOfAReplacedFileOrAStoppedPlayAreDropped) {
  CMediaPlayer2 player(Card());
  int ends = 0;
  std::vector<std::pair<PlayState, PlayState>> changes;
  player.onEndOfStream = [&](int32_t) { ++ends; };
  player.onPlayStateChange = [&](PlayState o, PlayState n) { changes.emplace_back(o, n); };
  player.SetFileName(Sine("a.wav", 0.3));
  player.SetFileName(Sine("b.wav", 0.3));  // before any event of a.wav is delivered
  player.Stop();
  SpinFor(800);
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(changes, (std::vector<std::pair<PlayState, PlayState>>{{PlayState::kPlaying, PlayState::kStopped}}))
      << "only the stop of b.wav";
}

// A file that cannot be played ends at once, so a list moves on past it; that end is dropped
// like any other when another file is set first, and a measuring player never posts it.
TEST_F(Player2, AFileThatCannotBePlayedEndsOnceAtOnce) {
  CMediaPlayer2 player(Card());
  int ends = 0;
  player.onEndOfStream = [&](int32_t) { ++ends; };
  player.SetFileName(dir_.File("gone.wav"));
  EXPECT_EQ(player.GetPlayState(), PlayState::kNothingOpen);
  ASSERT_TRUE(Spin([&] { return ends > 0; }));
  SpinFor(200);
  EXPECT_EQ(ends, 1);

  ends = 0;
  player.SetFileName(dir_.File("gone.wav"));
  player.SetFileName(Sine("a.wav", 0.3));  // before the failed open's end is delivered
  ASSERT_TRUE(Spin([&] { return ends > 0; }));
  SpinFor(300);
  EXPECT_EQ(ends, 1) << "only a.wav's own end";

  CMediaPlayer2 probe;
  probe.SetAutoStart(false);
  int probeEnds = 0;
  probe.onEndOfStream = [&](int32_t) { ++probeEnds; };
  probe.SetFileName(dir_.File("gone.wav"));
  SpinFor(200);
  EXPECT_EQ(probeEnds, 0);
}

struct StepCase {
  const char* name;
  double from;  // fraction of the length
  int16_t backward;
  double to;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
class Player2Step : public Player2, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Player2Step, MovesATenthOfTheLengthClampedAndKeepsThePlayState) {
  const StepCase& k = GetParam();
  CMediaPlayer2 player(Card());
  player.SetFileName(Sine("a.wav", 4.0));
  const double d = player.GetDuration();
  ASSERT_NEAR(d, 4.0, 0.01);
  for (const bool paused : {false, true}) {
    if (paused) {
      player.Pause();
    } else {
      player.Stop();
    }
    const PlayState state = player.GetPlayState();
    player.SetCurrentPosition(k.from * d);
    player.StepPosition(k.backward);
    EXPECT_NEAR(player.GetCurrentPosition(), k.to * d, 1e-9) << (paused ? "paused" : "stopped");
    EXPECT_EQ(player.GetPlayState(), state);
    player.Play();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Player2Step,
                         ::testing::Values(StepCase{"forward_at_95_percent_goes_to_the_end", 0.95, 0, 1.0},
                                           StepCase{"backward_at_5_percent_goes_to_0", 0.05, 1, 0.0},
                                           StepCase{"forward_at_50_percent_goes_to_60", 0.5, 0, 0.6},
                                           StepCase{"backward_flag_is_any_non_zero", 0.5, -3, 0.4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Player2, ProbeMeasuresWithoutPlayingAndKeepsNothingForBadFiles) {
  CMediaPlayer2 probe;  // the program-wide card is never needed for measuring
  probe.SetAutoStart(false);
  int ends = 0;
  probe.onEndOfStream = [&](int32_t) { ++ends; };
  probe.SetFileName(Sine("a.mp3", 1.5, tm::AudioFormat::kMp3));
  EXPECT_NEAR(probe.GetDuration(), 1.5, 0.05);
  EXPECT_EQ(probe.GetPlayState(), PlayState::kStopped);
  SpinFor(300);
  EXPECT_EQ(probe.GetCurrentPosition(), 0.0);
  EXPECT_EQ(ends, 0);
  const std::string garbage = dir_.File("x.mp3");
  tm::WriteGarbage(garbage);
  probe.SetFileName(garbage);
  EXPECT_EQ(probe.GetDuration(), 0.0);
  EXPECT_EQ(probe.GetPlayState(), PlayState::kNothingOpen);
}

// A track of a cue sheet, named as lists store it: the player opens its range of the album's
// file, measures and counts that range alone and gives the sheet's names, not the file's.
TEST_F(Player2, ATrackOfACueSheetPlaysItsRangeUnderTheSheetsNames) {
  tm::WriteTaggedAudio(dir_.File("album.wav"), tm::Sine(440, 0.5, 2.5, 48000, 2), tm::AudioFormat::kWavS16,
                       {{"title", "The Whole File"}});
  const std::string sheet = dir_.File("album.cue");
  std::ofstream(sheet) << "TITLE \"Album\"\nFILE \"album.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"One\"\n"
                          "PERFORMER \"P\"\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:60\n";
  CMediaPlayer2 probe;
  probe.SetAutoStart(false);
  struct Case {
    std::string path;
    double duration;
    media::MediaTags tags;
  };
  const Case cases[] = {{sheet + "#1", 1.8, {"One", "P", "Album"}},
                        {sheet + "#2", 0.7, {"album.wav #2", "", "Album"}},
                        {sheet + "#3", 0.0, {}}};
  for (const Case& c : cases) {
    probe.SetFileName(c.path);
    EXPECT_NEAR(probe.GetDuration(), c.duration, 0.001) << c.path;
    EXPECT_EQ(probe.GetTags(), c.tags) << c.path;
  }

  CMediaPlayer2 player(Card());
  int ends = 0;
  player.onEndOfStream = [&](int32_t) { ++ends; };
  player.SetFileName(sheet + "#2");
  EXPECT_LT(player.GetCurrentPosition(), 0.1) << "the track's own clock starts at 0";
  // Reading the position takes the engine's lock, under which the end is posted: the thread
  // checker then sees the post before its delivery (Qt's own queue lock it cannot see).
  ASSERT_TRUE(Spin([&] { return player.GetCurrentPosition() >= 0 && ends > 0; }));
  SpinFor(200);
  EXPECT_EQ(ends, 1);
  EXPECT_NEAR(player.GetCurrentPosition(), 0.7, 0.001);
}

TEST_F(Player2, VolumeAndMuteAreKeptAcrossFiles) {
  CMediaPlayer2 player(Card());
  EXPECT_EQ(player.GetVolume(), 0);
  EXPECT_FALSE(player.GetMute());
  player.SetVolume(-1500);
  player.SetMute(true);
  player.SetFileName(Sine("a.wav", 0.2));
  EXPECT_EQ(player.GetVolume(), -1500);
  EXPECT_TRUE(player.GetMute());
  // Changed while the first file is open, then a second file: the new values hold.
  player.SetVolume(-20000);
  player.SetMute(false);
  EXPECT_EQ(player.GetVolume(), -10000);
  player.SetFileName(Sine("b.wav", 0.2));
  EXPECT_EQ(player.GetPlayState(), PlayState::kPlaying) << "the second file opened";
  EXPECT_EQ(player.GetVolume(), -10000);
  EXPECT_FALSE(player.GetMute());
  player.SetVolume(-700);
  player.SetMute(true);
  player.SetFileName(Sine("c.wav", 0.2));
  EXPECT_EQ(player.GetVolume(), -700);
  EXPECT_TRUE(player.GetMute());
}

TEST_F(Player2, BeforeAnyFileItHoldsItsSettingsAndTheFirstOpenTakesThem) {
  CMediaPlayer2 player(Card());
  int events = 0;
  player.onEndOfStream = [&](int32_t) { ++events; };
  player.onPlayStateChange = [&](PlayState, PlayState) { ++events; };
  player.SetAutoStart(false);
  player.SetVolume(-20000);
  player.SetMute(true);
  player.Play();
  player.SetCurrentPosition(1.0);
  player.StepPosition(0);
  media::VideoFrame frame;
  EXPECT_FALSE(player.CurrentVideoFrame(frame));
  EXPECT_EQ(player.GetPlayState(), PlayState::kNothingOpen);
  EXPECT_EQ(player.GetCurrentPosition(), 0.0);
  EXPECT_EQ(player.GetDuration(), 0.0);
  EXPECT_EQ(player.GetImageSourceWidth(), 0);
  EXPECT_EQ(player.GetVolume(), -10000) << "clamped as the engine clamps";
  EXPECT_TRUE(player.GetMute());
  SpinFor(100);
  EXPECT_EQ(events, 0);

  player.SetFileName(Sine("a.wav", 0.3));
  EXPECT_EQ(player.GetPlayState(), PlayState::kStopped) << "AutoStart false was kept";
  EXPECT_EQ(player.GetVolume(), -10000);
  EXPECT_TRUE(player.GetMute());
}

// Counts the queued calls the application runs.
struct QueuedCallCounter : QObject {
  int calls = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall) ++calls;
    return false;
  }
};

TEST_F(Player2, ADestroyedPlayerDropsItsEvents) {
  // The receivers outlive the player; nothing may reach them once it is gone.
  auto received = std::make_shared<int>(0);
  QueuedCallCounter counter;
  {
    CMediaPlayer2 player(Card());
    player.onEndOfStream = [received](int32_t) { ++*received; };
    player.onPlayStateChange = [received](PlayState, PlayState) { ++*received; };
    player.SetFileName(Sine("a.wav", 0.2));
    QThread::msleep(500);  // the play and its end are posted, none delivered: no events run here
    EXPECT_EQ(*received, 0);
  }
  QCoreApplication::instance()->installEventFilter(&counter);
  SpinFor(300);
  QCoreApplication::instance()->removeEventFilter(&counter);
  EXPECT_GE(counter.calls, 2) << "the gone player's state change and end were still queued";
  EXPECT_EQ(*received, 0);
}

}  // namespace
}  // namespace quimbo
