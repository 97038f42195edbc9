// An idle program sleeps: through the whole program (offscreen, the real engine into SDL's disk
// driver), the face's timer pass rests once nothing plays and the face has nothing to change,
// before and after a play, and whatever the user or the desktop does still shows on the face.
#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/pelorix_app.h"
#include "face/face_button.h"
#include "face/layout.h"
#include "playback/media_player2.h"
#include "run_until.h"
#include "test_media.h"

namespace quimbo {
namespace {

namespace tm = testmedia;

class IdleProgram : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> files) {
    tm::QuietFfmpegLog();
    CPelorixApp::Options options;
    options.arguments = std::move(files);
    options.callLog = [this](std::string_view name) { ended += name == "OnEndOfStream"; };
    ASSERT_TRUE(app.InitInstance(options));
    view = app.View();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Frame()));
  }
  std::string Tone(const std::string& name, double seconds) {
    const std::string path = dir.File(name);
    tm::WriteAudio(path, tm::Sine(440, 0.3, seconds, 8000, 1), tm::AudioFormat::kWavS16);
    return path;
  }
  QImage RepeatIndicator() const {
    const FaceRectXYWH r = region::RepeatIndicator;
    return view->WindowSurface().Image().copy(QRect(r.x, r.y, r.w, r.h));
  }
  bool Resting() { return RunUntil([&] { return view->TimerResting(); }, 20000); }

  tm::TempDir dir;
  tm::DiskAudioOutput out{dir.File("out.raw")};
  CPelorixApp app;
  CPelorixView* view = nullptr;
  int ended = 0;  // end-of-stream notifications handled
};

TEST_F(IdleProgram, BeforeAnyPlayThePassRestsAndAClickWakesIt) {
  Start({});
  ASSERT_TRUE(Resting());
  const QImage before = RepeatIndicator();
  QTest::mouseClick(view->FaceButton(ID_BTN_REPEAT), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_FALSE(view->TimerResting());
  // The repeat label appears by the timer pass, which the click started again.
  EXPECT_TRUE(RunUntil([&] { return RepeatIndicator() != before; }, 20000));
  EXPECT_TRUE(Resting());
}

TEST_F(IdleProgram, AfterAPlayEndsThePassRestsAndTheFaceStillAnswers) {
  Start({Tone("short.wav", 1.0)});
  // A loaded machine may let the whole second play between two looks: its end counts too.
  const auto playingOrEnded = [&](int endsBefore) {
    return RunUntil([&] { return view->MediaPlayer()->GetPlayState() == PlayState::kPlaying || ended > endsBefore; });
  };
  ASSERT_TRUE(playingOrEnded(0));
  if (ended == 0) {
    EXPECT_FALSE(view->TimerResting());  // the pass runs while a file plays
  }
  ASSERT_TRUE(RunUntil([&] { return ended > 0; }));
  ASSERT_TRUE(Resting());

  // Resting, the face shows what it showed: no pass draws behind the user's back.
  const QImage face = view->WindowSurface().Image().copy();
  QTest::qWait(1000);
  EXPECT_EQ(view->WindowSurface().Image(), face);

  const QImage before = RepeatIndicator();
  QTest::mouseClick(view->FaceButton(ID_BTN_REPEAT), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_TRUE(RunUntil([&] { return RepeatIndicator() != before; }, 20000));
  ASSERT_TRUE(Resting());

  // A command from the desktop (MPRIS, a second start) starts it as a click does.
  const int endsBefore = ended;
  view->Desktop().Run(desktop::Command::kPlay);
  EXPECT_FALSE(view->TimerResting());
  EXPECT_TRUE(playingOrEnded(endsBefore));
}

// "cannot play NAME" goes from the title strip after its passes even when nothing plays after it:
// the pass does not rest while the notice is up.
TEST_F(IdleProgram, TheCannotPlayNoticeGoesBeforeThePassRests) {
  const std::string first = Tone("first.wav", 20.0), second = Tone("second.wav", 20.0);
  Start({first, second});
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetPlayState() == PlayState::kPlaying; }));
  ASSERT_EQ(std::remove(first.c_str()), 0);
  ASSERT_EQ(std::remove(second.c_str()), 0);
  QTest::mouseClick(view->FaceButton(ID_BTN_NEXT), Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_TRUE(RunUntil([&] { return view->Time().lastTitle.startsWith(QStringLiteral("cannot play")); }, 20000));
  ASSERT_NE(view->MediaPlayer()->GetPlayState(), PlayState::kPlaying);
  ASSERT_TRUE(Resting());
  EXPECT_FALSE(view->Time().lastTitle.startsWith(QStringLiteral("cannot play")));
}

// A title longer than the strip scrolls while it plays and rests at its start, whole from its
// first letter, when the pass rests.
TEST_F(IdleProgram, ALongTitleRestsAtItsStart) {
  tm::ScopedEnv paced{"SDL_DISKAUDIODELAY", nullptr};  // the disk driver keeps real time
  Start({Tone(std::string(60, 'n') + ".wav", 3.0)});
  int furthest = 0;
  ASSERT_TRUE(RunUntil([&] {
    furthest = std::max(furthest, view->Time().titleScroll);
    return ended > 0;
  }));
  EXPECT_GT(furthest, 2 * TimeDisplay::kTitleScrollStep);  // it scrolled while it played
  ASSERT_TRUE(Resting());
  EXPECT_EQ(view->Time().titleScroll, TimeDisplay::kTitleScrollStep);  // last drawn at offset 0
}

}  // namespace
}  // namespace quimbo
