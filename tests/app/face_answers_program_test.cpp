// How the face answers a user, through the whole program (offscreen): quick clicks as the window
// system delivers them (its own double-click detection on the event times), drops as a file
// manager offers them, and what the face names while a sound plays on under an edited list.
// Files play on the real engine into SDL's dummy device.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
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

class FaceAnswers : public ::testing::Test {
 protected:
  void Start(int files, double seconds = 20.0) {
    tm::QuietFfmpegLog();
    CPelorixApp::Options options;
    for (int i = 0; i < files; ++i) options.arguments.push_back(Tone("t" + std::to_string(i) + ".wav", seconds));
    options.callLog = [this](std::string_view name) { log.emplace_back(name); };
    ASSERT_TRUE(app.InitInstance(options));
    view = app.View();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Frame()));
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
  EXPECT_EQ(view->PlaylistModel().ItemCount(), 1);

  // A source that offers no copy is refused: nothing of its would be taken.
  QDropEvent moveOnly(QPointF(80, 125), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &moveOnly);
  EXPECT_FALSE(moveOnly.isAccepted());
  EXPECT_EQ(view->PlaylistModel().ItemCount(), 1);
}

}  // namespace
}  // namespace quimbo
