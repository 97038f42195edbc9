// The whole program playing files from its command line on the real engine and card, the card's
// output going to SDL's disk driver in real time: what is heard, and what the face shows.
// The card is program-wide and opens its device once, so each test needs a process of its own
// (CTest runs every case alone).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

#include "app/pelorix_app.h"
#include "face/layout.h"
#include "playback/media_player2.h"
#include "../app/run_until.h"
#include "test_media.h"

namespace quimbo {
namespace {

namespace tm = testmedia;
constexpr int kRate = 48000;

// The dominant frequency of the left channel over [begin, begin + frames).
double FrequencyAt(const tm::Audio& out, size_t begin, size_t frames) {
  const std::vector<float> left = out.Channel(0);
  return tm::EstimateFrequency(left, out.sampleRate, begin, std::min(left.size(), begin + frames));
}

class PlayProgram : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& files) {
    CPelorixApp::Options options;
    options.arguments = files;
    ASSERT_TRUE(app.InitInstance(options));
    view = app.View();
    ASSERT_TRUE(RunUntil([&] { return !view->Measuring(); })) << "the files never finished joining";
  }
  void Click(QPoint at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(view, &event);
    }
  }
  bool SameBlock(const QImage& a, QRect from, QPoint to) const {
    return view->WindowSurface().Image().copy(QRect(to, from.size())) == a.copy(from).convertToFormat(view->WindowSurface().Image().format());
  }

  tm::TempDir dir;
  tm::DiskAudioOutput out{dir.File("out.raw")};
  tm::ScopedEnv paced{"SDL_DISKAUDIODELAY", nullptr};  // the disk driver keeps real time
  CPelorixApp app;
  CPelorixView* view = nullptr;
};

TEST_F(PlayProgram, FilesFromTheCommandLinePlayBackToBackAndStop) {
  tm::QuietFfmpegLog();
  const std::string a = dir.File("a.wav"), b = dir.File("b.flac");
  tm::WriteAudio(a, tm::FadeEdges(tm::Sine(440, 0.5, 2.5, kRate, 2), 0.002), tm::AudioFormat::kWavS16);
  tm::WriteAudio(b, tm::FadeEdges(tm::Sine(1000, 0.5, 1.5, kRate, 2), 0.002), tm::AudioFormat::kFlac);
  Start({a, b});
  ASSERT_EQ(view->PlaylistModel().ItemCount(), 2);
  EXPECT_NEAR(view->PlaylistModel().ItemAt(0).duration, 2.5, 0.01);

  // Each tick the digits and the thumb show the position heard at that tick.
  const QImage atlas = view->LoadAtlas();
  int ticksChecked = 0;
  ASSERT_TRUE(RunUntil([&] {
    if (view->PlaylistModel().currentIndex == 0 && view->MediaPlayer()->GetPlayState() == PlayState::kPlaying) {
      const double before = view->MediaPlayer()->GetCurrentPosition();
      view->OnTimer();
      const double after = view->MediaPlayer()->GetCurrentPosition();
      if (view->PlaylistModel().currentIndex == 0 && after >= before && after < 2.4) {
        const int second = static_cast<int>(before);
        if (second == static_cast<int>(after)) {
          const FaceRectXYWH slot = region::TimeDigits[3];
          EXPECT_TRUE(SameBlock(atlas, QRect(15 * second, 300, 15, 20), QPoint(slot.x, slot.y))) << before;
          const int lo = static_cast<int>(before / 2.5 * 260), hi = static_cast<int>(after / 2.5 * 260);
          const std::optional<int> o = view->Seek().seekThumbOffset;
          EXPECT_TRUE(o && *o >= lo && *o <= hi) << before << " " << after;
          if (o) {
            EXPECT_TRUE(SameBlock(atlas, QRect(20 * view->Seek().noteFrame, 320, 20, 17), QPoint(10 + *o, 132)));
          }
          ++ticksChecked;
        }
      }
    }
    // The end of the list: item 0 current again, nothing playing.
    return view->PlaylistModel().restartFromFirst && view->PlaylistModel().currentIndex == 0 &&
           view->MediaPlayer()->GetPlayState() != PlayState::kPlaying;
  }));
  EXPECT_GE(ticksChecked, 3);
  EXPECT_FALSE(view->Player().cdMode);
  EXPECT_EQ(view->MediaPlayer()->GetCurrentPosition(), 0.0);

  // Heard: a's tone for its length, then b's, with no gap between them.
  QApplication::processEvents();
  const tm::Audio heard = out.Read(kRate);
  const std::ptrdiff_t first = tm::FirstNonSilentFrame(heard);
  ASSERT_GE(first, 0);
  const size_t aStart = static_cast<size_t>(first);
  const size_t bStart = aStart + static_cast<size_t>(2.5 * kRate);
  EXPECT_NEAR(FrequencyAt(heard, aStart + 2400, kRate), 440, 2);
  EXPECT_NEAR(FrequencyAt(heard, bStart - kRate / 2, kRate / 4), 440, 2);
  // b begins where a ends, within a couple of milliseconds.
  EXPECT_NEAR(FrequencyAt(heard, bStart + 200, kRate / 4), 1000, 4);
  const std::vector<float> left = heard.Channel(0);
  EXPECT_GT(tm::Rms(left, bStart - 96, bStart + 96), 0.05) << "a gap between the files";
  EXPECT_NEAR(FrequencyAt(heard, bStart + kRate, kRate / 4), 1000, 4);
  // And then nothing.
  EXPECT_LT(tm::Rms(left, bStart + static_cast<size_t>(1.6 * kRate)), 1e-3);
}

// Two files that continue each other: the second's first sample follows the first's last with
// nothing between, and at every tick the face names the file whose length the player gives.
TEST_F(PlayProgram, FilesThatContinueEachOtherJoinWithoutAGapAndTheFaceFollowsTheJoin) {
  tm::QuietFfmpegLog();
  const std::string a = dir.File("a.flac"), b = dir.File("b.flac");
  // 1.5 s of 440 Hz is whole periods, and 72000 frames end inside a FLAC block.
  tm::WriteAudio(a, tm::Sine(440, 0.5, 1.5, kRate, 2), tm::AudioFormat::kFlac);
  tm::WriteAudio(b, tm::Sine(440, 0.5, 1.0, kRate, 2), tm::AudioFormat::kFlac);
  Start({a, b});
  ASSERT_EQ(view->PlaylistModel().ItemCount(), 2);
  bool sawB = false;
  ASSERT_TRUE(RunUntil([&] {
    // A pass during which the player did not move on by itself (the join may come at any time).
    const double before = view->MediaPlayer()->GetDuration();
    view->OnTimer();
    const Playlist& list = view->PlaylistModel();
    if (view->MediaPlayer()->GetPlayState() == PlayState::kPlaying && view->MediaPlayer()->GetDuration() == before) {
      EXPECT_NEAR(view->MediaPlayer()->GetDuration(), list.ItemAt(list.currentIndex).duration, 0.01)
          << "the face marks item " << list.currentIndex;
      sawB = sawB || list.currentIndex == 1;
    }
    return list.restartFromFirst && list.currentIndex == 0 && view->MediaPlayer()->GetPlayState() != PlayState::kPlaying;
  }));
  EXPECT_TRUE(sawB) << "b was never the current item while it played";

  QApplication::processEvents();
  const std::vector<float> left = out.Read(kRate).Channel(0);
  const std::ptrdiff_t first = tm::FirstNonSilent(left, 0.0f);
  ASSERT_GE(first, 0);
  std::ptrdiff_t last = std::ptrdiff_t(left.size()) - 1;
  while (last > first && left[size_t(last)] == 0.0f) --last;
  // (The tone's first sample is an exact zero.)
  EXPECT_NEAR(double(last - first + 1), 2.5 * kRate, 2) << "frames lost or inserted";
  const size_t join = size_t(first) + size_t(1.5 * kRate);
  const tm::Jump step = tm::MaxJump(left, join - 480, join + 480);
  EXPECT_LE(step.size, tm::SineMaxStep(440, 0.5, kRate) * 1.001) << "at frame " << step.index - join << " of b";
}

TEST_F(PlayProgram, NextAndTheSeekBarLandWhereTheyShould) {
  tm::QuietFfmpegLog();
  const std::string a = dir.File("a.wav"), b = dir.File("b.flac");
  const tm::Audio sweep = tm::Chirp(200, 4000, 0.5, 6.0, kRate, 2);
  tm::WriteAudio(a, sweep, tm::AudioFormat::kWavS16);
  tm::WriteAudio(b, tm::FadeEdges(tm::Sine(1000, 0.5, 2.0, kRate, 2), 0.002), tm::AudioFormat::kFlac);
  Start({a, b});
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetCurrentPosition() >= 1.0; }));
  // A press on the bar at x 150, away from the thumb (near 43): v = 130, half of the 6 s file.
  Click(QPoint(150, 140));
  EXPECT_NEAR(view->MediaPlayer()->GetCurrentPosition(), 3.0, 0.05);
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetCurrentPosition() >= 4.0; }));
  view->OnCommand(ID_BTN_NEXT);
  EXPECT_EQ(view->PlaylistModel().currentIndex, 1);
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetCurrentPosition() >= 1.0; }));
  view->OnCommand(ID_BTN_STOP);
  QApplication::processEvents();

  const tm::Audio heard = out.Read(kRate);
  const std::vector<float> left = heard.Channel(0);
  const std::vector<float> source = sweep.Channel(0);
  auto found = [&](double at) {
    const size_t from = static_cast<size_t>(at * kRate);
    const std::vector<float> needle(source.begin() + from, source.begin() + from + kRate / 20);
    return tm::FindOffset(left, needle).correlation;
  };
  EXPECT_GT(found(0.5), 0.99);   // before the press
  EXPECT_LT(found(2.0), 0.5);    // skipped by the press
  EXPECT_GT(found(3.2), 0.99);   // from the press's target on
  EXPECT_LT(found(5.0), 0.5);    // skipped by Next
  // b follows the jump from a at about 4 s.
  const std::vector<float> tone = tm::Sine(1000, 0.5, 0.05, kRate, 1).samples;
  EXPECT_GT(tm::FindOffset(left, tone).correlation, 0.99);
}

TEST_F(PlayProgram, FilesDroppedOnTheFaceJoinThePlaylist) {
  tm::QuietFfmpegLog();
  const std::string a = dir.File("a.wav"), notMedia = dir.File("notes.txt");
  tm::WriteAudio(a, tm::Sine(440, 0.5, 1.0, kRate, 2), tm::AudioFormat::kWavS16);
  tm::WriteGarbage(notMedia, 4096);
  Start({});
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl::fromLocalFile(QString::fromStdString(notMedia))});
  QDragEnterEvent enter(QPoint(150, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(150, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &drop);
  ASSERT_TRUE(RunUntil([&] { return !view->Measuring(); }));
  ASSERT_EQ(view->PlaylistModel().ItemCount(), 1);
  EXPECT_EQ(view->PlaylistModel().ItemAt(0).path, a);
  EXPECT_NEAR(view->PlaylistModel().ItemAt(0).duration, 1.0, 0.01);
}

}  // namespace
}  // namespace quimbo
