// How the face answers a user, through the whole program (offscreen): quick clicks as the window
// system delivers them (its own double-click detection on the event times), drops as a file
// manager offers them, and what the face names while a sound plays on under an edited list.
// Files play on the real engine into SDL's dummy device.
#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/pelorix_app.h"
#include "face/face_button.h"
#include "face/layout.h"
#include "playback/media_player2.h"
#include "face_pixels.h"
#include "run_until.h"
#include "test_media.h"

namespace quimbo {
namespace {

namespace tm = testmedia;

class FaceAnswers : public ::testing::Test {
 protected:
  void Start(int files, double seconds = 20.0) {
    tm::QuietFfmpegLog();
    CPelorixApp::Options options;
    for (int i = 0; i < files; ++i) {
      std::string name = "t";  // appended: GCC 12 at -O2 takes "t" + string for an overlapping copy
      name += std::to_string(i);
      options.arguments.push_back(Tone(name + ".wav", seconds));
    }
    options.callLog = [this](std::string_view name) { log.emplace_back(name); };
    ASSERT_TRUE(app.InitInstance(options));
    view = app.View();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Frame()));
    ASSERT_TRUE(RunUntil([&] { return !view->Measuring(); })) << "the files never finished joining";
  }
  std::string Tone(const std::string& name, double seconds) {
    const std::string path = dir.File(name);
    tm::WriteAudio(path, tm::Sine(440, 0.3, seconds, 8000, 1), tm::AudioFormat::kWavS16);
    return path;
  }
  int Logged(const std::string& name) const { return int(std::count(log.begin(), log.end(), name)); }

  // Clicks on the button `gapMs` apart on the window system's clock: Qt makes the second press
  // of each quick pair a double-click, as it does for a user's hand.
  void QuickClicks(uint32_t id, int count, int gapMs) {
    QWidget* button = view->FaceButton(id);
    QWindow* window = app.Frame()->windowHandle();
    const QPointF at = QPointF(button->mapTo(app.Frame(), QPoint(3, 3)));
    const QPointF global = window->mapToGlobal(at);
    int t = QTest::lastMouseTimestamp + 10000;
    for (int i = 0; i < count; ++i, t += gapMs) {
      qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, t);
      QApplication::processEvents();
      qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {}, t + 30);
      QApplication::processEvents();
    }
    QTest::lastMouseTimestamp = t + 10000;
  }

  void Press(uint32_t id) { QTest::mouseClick(view->FaceButton(id), Qt::LeftButton, {}, QPoint(3, 3)); }
  void Drop(const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(80, 125), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDropEvent drop(QPointF(80, 125), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    ASSERT_TRUE(RunUntil([&] { return !view->Measuring(); })) << "the dropped files never finished joining";
  }
  QImage Block(QRect r) const { return view->WindowSurface().Image().copy(r); }
  // The strip after two timer passes (the first after a change of the list's length restores the
  // panel's part of the face).
  QImage TitleStrip() {
    view->OnTimer();
    view->OnTimer();
    const FaceRectXYWH r = region::DisplayStrip;
    return Block(QRect(r.x, r.y, r.w, r.h));
  }
  int PlayingColourPixels(int row) const { return PlayingRowPixels(view->WindowSurface().Image(), row); }

  tm::TempDir dir;
  std::vector<std::string> log;
  CPelorixApp app;
  CPelorixView* view = nullptr;
};

TEST_F(FaceAnswers, EveryClickOfAQuickSeriesRunsItsButtonsCommand) {
  Start(6, 100.0);
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetPlayState() == PlayState::kPlaying; }));
  view->MediaPlayer()->Pause();
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetPlayState() == PlayState::kPaused; }));
  view->MediaPlayer()->SetCurrentPosition(0);
  log.clear();
  QuickClicks(ID_BTN_FORWARD, 6, 120);
  EXPECT_EQ(Logged("Forward"), 6);
  EXPECT_NEAR(view->MediaPlayer()->GetCurrentPosition(), 60.0, 1.0);  // six tenths of the file

  log.clear();
  QuickClicks(ID_BTN_NEXT, 4, 120);
  EXPECT_EQ(Logged("Next"), 4);
  EXPECT_EQ(view->PlaylistModel().currentIndex, 4);

  log.clear();
  QuickClicks(ID_BTN_ENVIRONMENT, 4, 120);
  EXPECT_EQ(Logged("ToggleEnvironment"), 4);
}

// A drag event whose source proposes a move, as a file manager does when the user holds Shift.
template <class Event>
struct ProposingMove : Event {
  template <class... Args>
  explicit ProposingMove(Args&&... args) : Event(std::forward<Args>(args)...) {
    this->m_defaultAction = Qt::MoveAction;
    this->m_dropAction = Qt::MoveAction;
  }
};

// A file manager offers Copy, Move and Link and proposes Move: the face takes only a copy.
TEST_F(FaceAnswers, ADropIsAlwaysACopy) {
  Start(0);
  const std::string file = Tone("dropped.wav", 2.0);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  ProposingMove<QDragEnterEvent> enter(QPoint(80, 125), offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  ProposingMove<QDragMoveEvent> move(QPoint(80, 125), offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  EXPECT_EQ(move.dropAction(), Qt::CopyAction);
  ProposingMove<QDropEvent> drop(QPointF(80, 125), offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  ASSERT_TRUE(RunUntil([&] { return !view->Measuring(); }));
  EXPECT_EQ(view->PlaylistModel().ItemCount(), 1);

  // A source that offers no copy is refused: nothing of its would be taken.
  QDropEvent moveOnly(QPointF(80, 125), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &moveOnly);
  EXPECT_FALSE(moveOnly.isAccepted());
  EXPECT_FALSE(view->Measuring());
  EXPECT_EQ(view->PlaylistModel().ItemCount(), 1);
}

// Play a long file, press Clear, drop a list: the title and the playing mark stay with the sound
// that goes on (playing, then paused) until Stop; then they belong to the list's first item.
TEST_F(FaceAnswers, TheFaceNamesTheSoundThatIsHeardWhileTheListChangesUnderIt) {
  Start(1, 60.0);
  const std::string list = dir.File("short.pla");
  {
    std::ofstream out(list, std::ios::binary);
    for (const char* name : {"s0.wav", "s1.wav"}) out << Tone(name, 2.0) << '\0';
  }
  const std::string longFile = view->PlaylistModel().ItemAt(0).path;
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "playing");
    if (paused) {
      Press(ID_BTN_PL_CLEAR);
      Drop(longFile);  // back as the only item
      QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(50, 165 + 6));
    }
    ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetCurrentPosition() > 0.3; }));
    if (paused) {
      Press(ID_BTN_PAUSE);
      ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetPlayState() == PlayState::kPaused; }));
    }
    const QImage heard = TitleStrip();
    ASSERT_GT(PlayingColourPixels(0), 10);
    Press(ID_BTN_PL_CLEAR);
    Drop(list);
    ASSERT_EQ(view->PlaylistModel().ItemCount(), 2);
    const QImage afterDrop = TitleStrip();
    EXPECT_EQ(afterDrop, heard) << "the title belongs to the sound that goes on";
    EXPECT_EQ(PlayingColourPixels(0), 0) << "no row of the list is playing";
    EXPECT_EQ(PlayingColourPixels(1), 0);
    EXPECT_EQ(view->MediaPlayer()->GetPlayState(), paused ? PlayState::kPaused : PlayState::kPlaying);
    Press(ID_BTN_STOP);
    EXPECT_NE(TitleStrip(), heard);
    EXPECT_GT(PlayingColourPixels(0), 10);
  }
}

// A long list dropped while a file plays joins over many timer passes: at every one of them the
// title strip names the sound that goes on (the panel's redraw for a new length left it blank).
TEST_F(FaceAnswers, TheTitleStaysWhileADroppedListJoinsPassByPass) {
  Start(1, 60.0);
  const std::string list = dir.File("long.pla");
  {
    const std::string tone = Tone("s.wav", 1.0);
    std::ofstream out(list, std::ios::binary);
    for (int i = 0; i < 2000; ++i) out << tone << '\0';
  }
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetCurrentPosition() > 0.3; }));
  const QImage heard = TitleStrip();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(list))});
  QDragEnterEvent enter(QPoint(80, 125), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &enter);
  QDropEvent drop(QPointF(80, 125), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &drop);
  int passes = 0, blank = 0;
  const FaceRectXYWH r = region::DisplayStrip;
  while (view->Measuring()) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    view->OnTimer();
    ++passes;
    blank += Block(QRect(r.x, r.y, r.w, r.h)) != heard;
  }
  ASSERT_GT(passes, 0);
  EXPECT_EQ(blank, 0) << "of " << passes << " passes while the list joined";
  EXPECT_EQ(view->PlaylistModel().ItemCount(), 2000);
}

// A file that cannot be played says so on the face for a few seconds, then the strip names what
// plays.
TEST_F(FaceAnswers, AFileThatCannotBePlayedIsNamedInTheTitleStripForAWhile) {
  Start(3, 20.0);
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetPlayState() == PlayState::kPlaying; }));
  ASSERT_EQ(std::remove(view->PlaylistModel().ItemAt(1).path.c_str()), 0);  // gone since it was added
  Press(ID_BTN_NEXT);
  ASSERT_TRUE(RunUntil([&] { return view->PlaylistModel().currentIndex == 2; }));
  const QImage notice = TitleStrip();
  EXPECT_EQ(view->Time().lastTitle, QStringLiteral("cannot play t1.wav"));
  for (int pass = 0; pass < 12; ++pass) view->OnTimer();
  EXPECT_EQ(view->Time().lastTitle, QStringLiteral("t2.wav"));
  EXPECT_NE(TitleStrip(), notice);
  EXPECT_EQ(view->MediaPlayer()->GetPlayState(), PlayState::kPlaying);
}

// Names from tags: the strip and the rows name a tagged file "Artist – Title", an untagged one by
// its file name, whether it came from the command line or a drop; a title longer than the strip
// scrolls, a short one stands still.
TEST_F(FaceAnswers, TheFaceNamesFilesByTheirTags) {
  Start(0);
  const tm::Audio tone = tm::Sine(440, 0.3, 20.0, 8000, 1);
  const std::string tagged = dir.File("tagged.flac"), plain = dir.File("plain.wav"), dropped = dir.File("d.ogg");
  const std::string longTitle = "A title far too long to fit the display strip of the face at once";
  tm::WriteTaggedAudio(tagged, tone, tm::AudioFormat::kFlac, {{"artist", "Ana"}, {"title", "Rain"}, {"album", "Dry"}});
  tm::WriteAudio(plain, tone, tm::AudioFormat::kWavS16);
  tm::WriteTaggedAudio(dropped, tm::Sine(440, 0.3, 20.0, 44100, 2), tm::AudioFormat::kOggVorbis, {{"title", longTitle}});
  view->OpenCommandLineFiles({tagged, plain});
  Drop(dropped);
  ASSERT_EQ(view->PlaylistModel().ItemCount(), 3);
  EXPECT_EQ(view->PlaylistModel().ItemAt(0).title, "Ana \xE2\x80\x93 Rain");
  EXPECT_EQ(view->PlaylistModel().ItemAt(0).tags, (ItemTags{"Rain", "Ana", "Dry"})) << "kept apart for the desktop";
  EXPECT_EQ(view->PlaylistModel().ItemAt(1).title, "");
  EXPECT_EQ(view->PlaylistModel().ItemAt(2).title, longTitle);
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetPlayState() == PlayState::kPlaying; }));
  const QImage still = TitleStrip();
  EXPECT_EQ(view->Time().lastTitle, QString::fromUtf8("Ana \xE2\x80\x93 Rain"));
  EXPECT_EQ(TitleStrip(), still) << "a title that fits stands still";
  Press(ID_BTN_NEXT);
  TitleStrip();
  EXPECT_EQ(view->Time().lastTitle, QStringLiteral("plain.wav"));
  Press(ID_BTN_NEXT);
  const QImage first = TitleStrip();
  EXPECT_EQ(view->Time().lastTitle, QString::fromStdString(longTitle));
  EXPECT_NE(TitleStrip(), first) << "a long title scrolls";
}

}  // namespace
}  // namespace quimbo
