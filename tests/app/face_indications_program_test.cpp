// What the face tells of the player and the recorder, through the whole program (offscreen): the
// display says playing or paused, the recorder's LED is lit while a take runs. Files play and the
// take is captured on the real engine through SDL's disk driver.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/pelorix_app.h"
#include "face/face_button.h"
#include "face/layout.h"
#include "face/skin_atlas.h"
#include "playback/media_player2.h"
#include "recorder/attribute_dialog.h"
#include "run_until.h"
#include "test_media.h"

namespace quimbo {
namespace {

namespace tm = testmedia;

class FaceIndications : public ::testing::Test {
 protected:
  FaceIndications()
      : input(SilenceFile()), driver("SDL_AUDIODRIVER", "disk"), in("SDL_DISKAUDIOFILEIN", input.c_str()),
        out("SDL_DISKAUDIOFILE", dir.File("out.raw").c_str()) {}

  void Start(const std::vector<std::string>& files) {
    tm::QuietFfmpegLog();
    CPelorixApp::Options options;
    options.arguments = files;
    ASSERT_TRUE(app.InitInstance(options));
    view = app.View();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Frame()));
    atlas = LoadAtlas(QString(), view->Module());
  }
  std::string SilenceFile() {
    const std::string path = dir.File("in.raw");
    std::ofstream(path, std::ios::binary) << std::string(44100 * 4 * 10, '\0');  // 10 s of 16-bit stereo
    return path;
  }
  void Press(uint32_t id) { QTest::mouseClick(view->FaceButton(id), Qt::LeftButton, {}, QPoint(3, 3)); }
  // The face at `place` after a timer pass.
  QImage Shown(const FaceRectXYWH& place) {
    view->OnTimer();
    return view->WindowSurface().Image().copy(place.x, place.y, place.w, place.h);
  }
  QImage Sprite(const FaceRectXYWH& r) const { return atlas.copy(r.x, r.y, r.w, r.h); }

  tm::TempDir dir;
  std::string input;
  tm::ScopedEnv driver, in, out;  // at the disk driver's own pace: real time
  CPelorixApp app;
  CPelorixView* view = nullptr;
  QImage atlas;
};

TEST_F(FaceIndications, TheDisplayTellsPlayingFromPausedAndShowsNeitherWhenStopped) {
  const std::string file = dir.File("tone.wav");
  tm::WriteAudio(file, tm::Sine(440, 0.3, 30.0, 8000, 1), tm::AudioFormat::kWavS16);
  Start({file});
  const FaceRectXYWH at = region::PlayStateIndicator;
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetPlayState() == PlayState::kPlaying; }));
  const QImage playing = Shown(at);
  EXPECT_EQ(playing, Sprite(sprite::PlayingLabel));

  Press(ID_BTN_PAUSE);
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetPlayState() == PlayState::kPaused; }));
  const QImage paused = Shown(at);
  EXPECT_EQ(paused, Sprite(sprite::PausedLabel));
  EXPECT_NE(paused, playing);

  Press(ID_BTN_PLAY);
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetPlayState() == PlayState::kPlaying; }));
  EXPECT_EQ(Shown(at), playing) << "playing again after the pause";

  Press(ID_BTN_STOP);
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetPlayState() != PlayState::kPlaying; }));
  EXPECT_EQ(Shown(at), Sprite(at)) << "stopped: the skin's own face";
}

TEST_F(FaceIndications, TheRecordersLedIsLitWhileRecordingAndOutAfterStop) {
  Start({});
  const FaceRectXYWH led = region::RecorderLed;
  const QImage unlit = Sprite(led), lit = Sprite(sprite::RecorderLedLit);
  ASSERT_NE(lit, unlit);
  EXPECT_EQ(Shown(led), unlit) << "no device yet";

  // A new recording: the attributes dialog, confirmed with its OK button.
  Press(ID_BTN_REC_CREATE);
  CAttributeDialog* dialog = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (dialog = dynamic_cast<CAttributeDialog*>(QApplication::activeModalWidget())) != nullptr; }));
  QTest::mouseClick(dialog->Button(1), Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
  EXPECT_EQ(Shown(led), unlit) << "a device, but no take";

  Press(ID_BTN_RECORD);
  EXPECT_TRUE(RunUntil([&] { return Shown(led) == lit; })) << "lit while the take runs";
  Press(ID_BTN_REC_STOP);
  EXPECT_TRUE(RunUntil([&] { return Shown(led) == unlit; })) << "out after Stop";

  // Record again adds to the take, and lights the LED again; playing the take back is no take.
  Press(ID_BTN_RECORD);
  EXPECT_TRUE(RunUntil([&] { return Shown(led) == lit; }));
  Press(ID_BTN_REC_STOP);
  Press(ID_BTN_REC_PLAY);
  EXPECT_TRUE(RunUntil([&] { return Shown(led) == unlit; }));
}

}  // namespace
}  // namespace quimbo
