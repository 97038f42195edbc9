// The whole program on the offscreen platform: start-up and tear-down order, the frame, the
// face paint, the buttons, the dispatcher, pointer routing and tooltips.
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/pelorix_app.h"
#include "app/window_shape.h"
#include "face/face_button.h"
#include "face/tooltip.h"

namespace quimbo {
namespace {

using Log = std::vector<std::string>;

// The order the steps run in; the view's step tables must name the same, and the log follow them.
const Log kStartUp = {
    "FormViewInitialUpdate", "SetProgramDir", "RemoveClientEdge", "SelectResourceModule",
    "SetDeviceStartValues", "CreateMediaPlayer", "CreateToolTip", "CreateFaceButtons", "SetHotZones",
    "PointToolTipsAtModule", "ActivateToolTip", "CreateFonts", "SetPanelStartValues", "SeedRandom",
    "SetProbeAutoStart", "ReadPlatformVersion", "DiscoverMixer", "EmptySkinFile", "ApplyVoiceLine",
    "StartTimer", "SetRegion", "LoadSettings", "DropMissingSkinFile", "ClampWindowPosition", "PlaceWindow",
};
// Checked twice: against the view's step table and against the log of a real Power close, where
// PostClose stands before it. A step added, renamed or moved in the view needs the same change
// here.
const Log kTearDown = {
    "StopCdDevice", "SaveSettings", "DefaultDestroy", "DeleteFaceButtons", "DeleteToolTip", "CloseWaveDevice",
    "ReleaseResourceModule", "CloseMixer", "StopTimer", "ClearItems", "DeleteMediaPlayer",
};

template <size_t N>
Log Names(const std::array<CPelorixView::Step, N>& steps) {
  Log names;
  for (const CPelorixView::Step& step : steps) names.emplace_back(step.name);
  return names;
}

// An atlas whose every pixel says where it is, so any misplaced copy shows.
QImage PatternAtlas() {
  QImage image(kAtlasWidth, kAtlasHeight, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    // Red and green hold the low bytes of x and y, blue the next four bits of both, x in the upper
    // half. (300, 270) becomes 44, 14, 17: 300 is 256 + 44, 270 is 256 + 14, and 17 is 1 << 4 | 1.
    // Colours stay unique while both coordinates are below 4096.
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8)));
  }
  return image;
}

// Starts the whole program for each test and empties the log afterwards, so a test compares only
// the calls made after start-up.
class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    CPelorixApp::Options options;
    options.callLog = [this](std::string_view name) { log.emplace_back(name); };
    ASSERT_TRUE(app.InitInstance(options));
    view = app.View();
    frame = app.Frame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QApplication::processEvents();
    log.clear();
  }

  // Chooses a skin file with the pattern atlas and has the face painted from it.
  QImage UsePatternSkin() {
    const QImage atlas = PatternAtlas();
    const QString path = dir.filePath("pattern.bmp");
    // EXPECT, since ASSERT cannot be used in a function that returns a value. Only the saved copy
    // is turned into 24-bit; the returned atlas stays RGB32, the format the painted images are
    // compared in.
    EXPECT_TRUE(atlas.convertToFormat(QImage::Format_RGB888).save(path, "BMP"));
    view->Skins().Skin().file = path;
    view->InvalidateFace();
    // Paints at once instead of on the next turn of the event loop, so the caller can read the
    // result straight away.
    view->repaint();
    return atlas;
  }

  CFaceButton* Button(uint32_t id) { return view->FaceButton(id); }

  // Hands the event straight to the view without asking which widget lies under the point, so a
  // test can also send the view a point covered by a button or outside the outline. held is the
  // state after the event: the left button for a press, none for its release.
  void Send(QEvent::Type type, QPoint at, Qt::MouseButtons held, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
  }

  QTemporaryDir dir;
  Log log;
  // Declared after log and dir and so destroyed before them: the callback given to InitInstance
  // writes into log and must not outlive it.
  CPelorixApp app;
  CPelorixView* view = nullptr;
  CMainFrame* frame = nullptr;
};

TEST(ShellOrder, TheStepTablesHoldTheOrder) {
  EXPECT_EQ(Names(CPelorixView::kStartUpSteps), kStartUp);
  EXPECT_EQ(Names(CPelorixView::kTearDownSteps), kTearDown);
}

TEST(ShellOrder, StartUpThenPowerRunsTheTearDownInOrder) {
  Log log;
  QPointer<CMainFrame> frame;
  std::vector<QPointer<CFaceButton>> buttons;
  {
    // Lives in its own block so that its destructor has run before the last count. That count is
    // 12, PostClose and the 11 steps; a tear-down repeated by the destructor would raise it.
    CPelorixApp app;
    CPelorixApp::Options options;
    options.callLog = [&log](std::string_view name) { log.emplace_back(name); };
    ASSERT_TRUE(app.InitInstance(options));
    frame = app.Frame();
    EXPECT_EQ(log, kStartUp);
    for (const ButtonRow& row : ButtonLayout) buttons.emplace_back(app.View()->FaceButton(uint32_t(row.id)));
    EXPECT_EQ(std::count(buttons.begin(), buttons.end(), nullptr), 0);

    log.clear();
    app.View()->OnCommand(ID_BTN_POWER);
    EXPECT_EQ(log, Log{"PostClose"}) << "the close is posted, not run inside the command";
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    Log expected = {"PostClose"};
    expected.insert(expected.end(), kTearDown.begin(), kTearDown.end());
    EXPECT_EQ(log, expected);
    for (const QPointer<CFaceButton>& button : buttons) EXPECT_TRUE(button.isNull());
  }
  EXPECT_EQ(log.size(), 1 + kTearDown.size()) << "the tear-down runs once";
}

TEST(ShellOrder, AFileThatCannotBeOpenedIsSkippedAndTheStartUpGoesOn) {
  Log log;
  CPelorixApp app;
  CPelorixApp::Options options;
  options.callLog = [&log](std::string_view name) { log.emplace_back(name); };
  options.arguments = {"/nonexistent/song.pla", "-psn_0_1"};
  ASSERT_TRUE(app.InitInstance(options));
  EXPECT_NE(app.Frame(), nullptr);
  EXPECT_EQ(log, kStartUp);
  EXPECT_EQ(app.View()->PlaylistModel().ItemCount(), 0);
}

TEST_F(Shell, FrameIsFramelessCutToItsOutlineAndPlaced) {
  EXPECT_EQ(frame->size(), QSize(kFrameWidth, kFrameHeight));
  EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(view->geometry(), QRect(3, 3, 314, 279));
  EXPECT_EQ(frame->pos(), QPoint(150, 150));

  // Built from WindowShape, so this comparison follows changes of that table. The bounding box and
  // the points below are written out as numbers and hold the shape itself in place.
  QPolygon outline;
  for (const auto& [x, y] : WindowShape) outline << QPoint(x, y);
  const QRegion mask = frame->mask();
  EXPECT_EQ(mask, QRegion(outline, Qt::OddEvenFill));
  EXPECT_EQ(mask.boundingRect(), QRect(0, 0, 300, 251));
  struct Probe {
    QPoint point;
    bool inside;
  };
  // Pixels on both sides of an edge: at y 100 column 299 is the last one inside, at x 150 row 250
  // is. Points such as (0, 9), (296, 0) and (299, 244) are in the bounding box but cut off at the
  // corners.
  const Probe probes[] = {
      {{0, 9}, false},   {{1, 10}, true},    {{150, 0}, true},   {{296, 0}, false}, {{299, 100}, true},
      {{300, 100}, false}, {{150, 250}, true}, {{150, 251}, false}, {{1, 247}, false}, {{299, 244}, false},
  };
  for (const Probe& p : probes) EXPECT_EQ(mask.contains(p.point), p.inside) << p.point.x() << "," << p.point.y();

  // The margin: thin border, then the sunken edge's shadow lines along the top and the left.
  const QImage pixels = frame->grab().toImage();
  EXPECT_EQ(pixels.pixel(0, 50), qRgb(0, 0, 0));
  EXPECT_EQ(pixels.pixel(1, 50), qRgb(128, 128, 128));
  EXPECT_EQ(pixels.pixel(50, 2), qRgb(64, 64, 64));
  EXPECT_EQ(frame->windowTitle(), "Quimbo");
  EXPECT_FALSE(frame->windowIcon().isNull());
}

TEST_F(Shell, FirstPaintCopiesTheFaceBandAndASkinChangeRepaintsIt) {
  const QImage builtIn = LoadAtlas(QString(), ResourceModule::Program());
  // The face band lies at the atlas's top left corner and is copied pixel for pixel, so the same
  // rectangle is cut from both images.
  const QImage face = view->WindowSurface().Image().copy(0, 0, kFaceWidth, kFaceHeight);
  EXPECT_EQ(face, builtIn.copy(0, 0, kFaceWidth, kFaceHeight));

  const QImage pattern = UsePatternSkin();
  EXPECT_EQ(view->WindowSurface().Image().copy(0, 0, kFaceWidth, kFaceHeight), pattern.copy(0, 0, kFaceWidth, kFaceHeight));
  // Outside the face the surface stays black.
  EXPECT_EQ(view->WindowSurface().Image().pixel(305, 260), qRgb(0, 0, 0));
  EXPECT_FALSE(view->MediaPlayerWindow()->isVisible());
  EXPECT_EQ(view->MediaPlayerWindow()->geometry(), QRect(11, 10, 130, 111));
}

TEST_F(Shell, HeldButtonShowsPressedImageAndOnlyAReleaseOnItSendsItsCommand) {
  const QImage atlas = UsePatternSkin();
  for (const ButtonRow& row : ButtonLayout) {
    CFaceButton* button = Button(uint32_t(row.id));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), QRect(row.x, row.y, row.w, row.h));
    // A button at rest shows the part of the atlas at its own position on the face. The grab is
    // converted first because images of different formats do not compare as equal.
    EXPECT_EQ(button->grab().toImage().convertToFormat(QImage::Format_RGB32), atlas.copy(row.x, row.y, row.w, row.h))
        << row.id;
  }

  CFaceButton* play = Button(ID_BTN_PLAY);
  const QPoint inside(5, 5);
  QTest::mousePress(play, Qt::LeftButton, {}, inside);
  EXPECT_TRUE(play->isDown());
  EXPECT_EQ(play->grab().toImage().convertToFormat(QImage::Format_RGB32), atlas.copy(80, 270, 25, 20));
  // Off the button while held: unpressed, and the release there sends nothing.
  QTest::mouseMove(play, QPoint(40, 5));
  EXPECT_FALSE(play->isDown());
  EXPECT_EQ(play->grab().toImage().convertToFormat(QImage::Format_RGB32), atlas.copy(204, 70, 25, 20));
  QTest::mouseRelease(play, Qt::LeftButton, {}, QPoint(40, 5));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(view->Router().dragMode, DragMode::kNone);

  QTest::mouseClick(play, Qt::LeftButton, {}, inside);
  EXPECT_EQ(log, Log{"Play"});
}

TEST_F(Shell, EveryButtonClickReachesItsCase) {
  // Power and Minimize are left out because they would take the window away from the cases after
  // them; other tests here cover them.
  const std::pair<uint32_t, const char*> cases[] = {
      {ID_BTN_PLAY, "Play"}, {ID_BTN_PAUSE, "Pause"}, {ID_BTN_STOP, "Stop"}, {ID_BTN_REPEAT, "Repeat"},
      {ID_BTN_MUTE, "ToggleMute"}, {ID_BTN_VOICE, "ToggleVoiceSuppression"},
      {ID_BTN_ENVIRONMENT, "ToggleEnvironment"}, {ID_BTN_PREV, "Previous"}, {ID_BTN_NEXT, "Next"},
      {ID_BTN_FORWARD, "Forward"}, {ID_BTN_BACKWARD, "Backward"}, {ID_BTN_OPEN, "OpenMediaFile"},
      {ID_BTN_PL_ADD, "AddToPlaylist"}, {ID_BTN_PL_REMOVE, "RemoveFromPlaylist"},
      {ID_BTN_PL_CLEAR, "ClearPlaylist"}, {ID_BTN_PL_LOAD, "LoadPlaylistFile"},
      {ID_BTN_PL_SAVE, "SavePlaylistFile"}, {ID_BTN_INPUT_SOURCE, "SelectInputSource"},
      {ID_BTN_REC_SAVE, "SaveRecordedData"}, {ID_BTN_REC_CREATE, "OpenAttributeDialog"},
      {ID_BTN_RECORD, "StartRecording"}, {ID_BTN_REC_STOP, "StopRecording"},
      {ID_BTN_REC_PLAY, "PlayRecording"}, {ID_BTN_SKIN, "ShowSkinMenu"},
  };
  // The file commands open their dialogs: each is dismissed as it appears. The timer keeps
  // running behind a dialog, so its pass may show in the log; only the cases are compared.
  QTimer dismiss;
  // A modal dialog keeps mouseClick from returning until it is closed, so the closing has to come
  // from a timer that fires in the dialog's own event loop.
  QObject::connect(&dismiss, &QTimer::timeout, [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
  });
  dismiss.start(10);
  const std::set<std::string> timerPass = {"DrawStatusPanel", "DrawTimeDisplay", "DrawKeyThumb", "DrawVolumeThumb",
                                           "DrawSeekBar", "DrawPlaylistPanel", "DrawRecorderPanel", "PollCdDrive"};
  for (const auto& [id, name] : cases) {
    log.clear();
    QTest::mouseClick(Button(id), Qt::LeftButton, {}, QPoint(3, 3));
    std::erase_if(log, [&](const std::string& entry) { return timerPass.count(entry) != 0; });
    EXPECT_EQ(log, Log{name}) << id;
    // A dialog or menu the command opened (the attributes dialog, the skin menu) is closed again.
    if (QWidget* open = QApplication::activeModalWidget()) open->close();
    if (QWidget* open = QApplication::activePopupWidget()) open->close();
  }
  // A quick double-click is one click; the second press only notifies, and selects nothing.
  // (Qt delivers the second press of a double-click as the double-click alone.)
  log.clear();
  QTest::mouseClick(Button(ID_BTN_STOP), Qt::LeftButton, {}, QPoint(3, 3));
  QTest::mouseDClick(Button(ID_BTN_STOP), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(log, Log{"Stop"});
}

TEST_F(Shell, DispatcherSelectsOnTheWholeCommandWord) {
  // The command id is in the low 16 bits and a notification code above it. The whole word has to
  // match: Play with code 5 runs nothing, though its low half alone would be Play. Skin files take
  // 64000 to 64999, both ends tried here, and 65000 is the first past them.
  const std::pair<uint32_t, Log> cases[] = {
      {ID_BTN_POWER | (1u << 16), {}},
      {ID_BTN_PLAY | (5u << 16), {}},
      {1026, {}},
      {999, {}},
      {65000, {}},
      {ID_SKIN_BASE, {"SelectBaseSkin"}},
      {ID_SKIN_BASE | (1u << 16), {}},
      {64000, {"SelectSkinFile"}},
      {64999, {"SelectSkinFile"}},
      {ID_BTN_SKIN, {"ShowSkinMenu"}},
  };
  for (const auto& [word, expected] : cases) {
    log.clear();
    view->OnCommand(word);
    EXPECT_EQ(log, expected) << word;
  }
  EXPECT_TRUE(frame->isVisible()) << "a Power word with a notification code must not close";

  view->OnCommand(ID_BTN_MINIMIZE);
  // The log still holds ShowSkinMenu from the last case, so only its end is compared.
  EXPECT_EQ(log.back(), "MinimizeWindow");
  EXPECT_TRUE(frame->isMinimized());
}

TEST_F(Shell, PressesGoToTheirZoneOrMoveTheWindow) {
  struct Case {
    QPoint at;
    Log expected;
    bool moves;
  };
  // At y 200, x 139 still belongs to the playlist and 140 is bare face, so one pixel decides
  // between a playlist click and moving the window.
  const Case cases[] = {
      {{12, 140}, {"SeekZoneClick"}, false},
      {{289, 148}, {"SeekZoneClick"}, false},
      {{155, 30}, {"VolumeZoneClick"}, false},
      {{155, 100}, {}, false},  // key zone with no mixer: nothing at all
      {{155, 200}, {"ScrollbarZoneClick"}, false},
      {{139, 200}, {"PlaylistZoneClick"}, false},
      {{5, 5}, {}, true},
      {{140, 200}, {}, true},
  };
  for (const Case& c : cases) {
    log.clear();
    Send(QEvent::MouseButtonPress, c.at, Qt::LeftButton);
    // Compared before the release, since a release that ends a seek drag logs an entry of its own.
    EXPECT_EQ(log, c.expected) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(frame->IsFollowingPointer(), c.moves) << c.at.x() << "," << c.at.y();
    Send(QEvent::MouseButtonRelease, c.at, Qt::NoButton);
    EXPECT_FALSE(frame->IsFollowingPointer());
  }
}

TEST_F(Shell, WindowFollowsThePointerUntilRelease) {
  const QPoint start = frame->pos();
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(frame->IsFollowingPointer()) << "offscreen has no system move";
  QTest::mouseMove(view, QPoint(25, 15));
  EXPECT_EQ(frame->pos(), start + QPoint(20, 10));
  // The window has moved under the pointer, so (25, 15) in the view would now be another spot on
  // the screen. Mapping the cursor back gives (5, 5) when the window has kept up.
  QTest::mouseRelease(view, Qt::LeftButton, {}, view->mapFromGlobal(QCursor::pos()));
  EXPECT_FALSE(frame->IsFollowingPointer());
  EXPECT_TRUE(log.empty()) << "a window move is no drag on the face";
}

TEST_F(Shell, DragGoesOnAfterAReleaseOutsideUntilAReleaseOverTheView) {
  view->Router().dragMode = DragMode::kVolume;  // as a press on the volume thumb leaves it
  // Released outside the outline (inside the view's rectangle, beyond the cut corner).
  Send(QEvent::MouseButtonRelease, QPoint(298, 3), Qt::NoButton);
  EXPECT_EQ(view->Router().dragMode, DragMode::kVolume);
  // Moves over a face button belong to the button.
  Send(QEvent::MouseMove, QPoint(175, 15), Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(log.empty());
  // No button is held in this event: the drag lives in the router's dragMode and not in the mouse
  // state, which is why it survives the release outside.
  Send(QEvent::MouseMove, QPoint(155, 30), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(log, Log{"VolumeDragMove"});
  Send(QEvent::MouseButtonRelease, QPoint(155, 30), Qt::NoButton);
  EXPECT_EQ(view->Router().dragMode, DragMode::kNone);
  log.clear();
  Send(QEvent::MouseMove, QPoint(155, 40), Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(log.empty());

  // A seek drag ends with a call: the release must log SeekRelease as well as put dragMode back to
  // kNone.
  view->Router().dragMode = DragMode::kSeek;
  Send(QEvent::MouseButtonRelease, QPoint(100, 140), Qt::NoButton);
  EXPECT_EQ(log, Log{"SeekRelease"});
  EXPECT_EQ(view->Router().dragMode, DragMode::kNone);
}

TEST_F(Shell, DoubleClickOnTheSeekBarActsAsOnePress) {
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, 140));
  QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(100, 140));
  // PlaylistZoneDoubleClick is also called for double-clicks outside the playlist, here on the
  // seek bar and below on the bare face. No SeekRelease follows the first click, so with no file
  // opened a plain press on the bar leaves no seek drag behind.
  EXPECT_EQ(log, (Log{"SeekZoneClick", "PlaylistZoneDoubleClick"}));
  // The same on the bare face: no second window move.
  log.clear();
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(log, Log{"PlaylistZoneDoubleClick"});
  EXPECT_FALSE(frame->IsFollowingPointer());
}

TEST_F(Shell, TimerPassCallsThePaintersInOrder) {
  // Called directly, so exactly one pass is in the log without waiting for the timer.
  view->OnTimer();
  EXPECT_EQ(log, (Log{"DrawStatusPanel", "DrawTimeDisplay", "DrawKeyThumb", "DrawVolumeThumb", "DrawSeekBar", "DrawPlaylistPanel",
                      "DrawRecorderPanel", "PollCdDrive"}));
  log.clear();
  view->Player().videoHidden = false;  // the picture covers the status panel
  view->OnTimer();
  // DrawTimeDisplay drops out together with DrawStatusPanel; the other six keep their order.
  EXPECT_EQ(log, (Log{"DrawKeyThumb", "DrawVolumeThumb", "DrawSeekBar", "DrawPlaylistPanel", "DrawRecorderPanel",
                      "PollCdDrive"}));
}

TEST_F(Shell, ThirtyToolTipsComeFromTheResourceModule) {
  const ResourceModule& module = view->Module();
  ASSERT_TRUE(module.IsProgram());
  // Tips go by row number: button i has string 61204 + i, so a row inserted into ButtonLayout or
  // moved within it shifts the tips unless the strings move too.
  for (size_t i = 0; i < ButtonLayout.size(); ++i) {
    const ButtonRow& row = ButtonLayout[i];
    EXPECT_EQ(view->ToolTip()->TextAt(view->FaceButton(uint32_t(row.id)), QPoint(row.w - 1, row.h - 1)), module.String(61204 + int(i)));
    EXPECT_EQ(view->ToolTip()->TextAt(view->FaceButton(uint32_t(row.id)), QPoint(row.w, 0)), QString());
  }
  // (289, 148) is still in the seek bar's zone; x 290, checked below, is not.
  const std::pair<QPoint, int> zones[] = {
      {{155, 30}, 61230}, {{155, 100}, 61231}, {{100, 140}, 61233}, {{155, 200}, 61232},
      {{10, 132}, 61233}, {{289, 148}, 61233},
  };
  for (const auto& [at, id] : zones) EXPECT_EQ(view->ToolTip()->TextAt(view, at), module.String(id));
  EXPECT_EQ(view->ToolTip()->TextAt(view, QPoint(50, 200)), QString()) << "the playlist rows have no tip";
  EXPECT_EQ(view->ToolTip()->TextAt(view, QPoint(290, 140)), QString());
  EXPECT_EQ(view->ToolTip()->ToolCount(), 30);

  // Without the resources the comparisons above can still hold, empty text against empty text;
  // only the literal texts below need them.
  if (module.String(61230).isEmpty()) GTEST_SKIP() << "built without the program's resources";
  EXPECT_EQ(module.String(61204), "Power");
  QHelpEvent help(QEvent::ToolTip, QPoint(155, 30), view->mapToGlobal(QPoint(155, 30)));
  QApplication::sendEvent(view, &help);
  EXPECT_EQ(QToolTip::text(), "Volume control");
  // The tooltip is shared by the whole process and could otherwise stay up for later tests.
  QToolTip::hideText();
}

}  // namespace
}  // namespace quimbo
