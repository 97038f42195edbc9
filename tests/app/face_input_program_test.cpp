// Keys, the wheel, the right-click menu and the accessible names through the whole program
// (offscreen): a key or a menu entry runs the same command case as its button (the call log
// names it), the wheel steps what lies under the pointer, a screen reader finds every part
// named. Files play on the real engine into SDL's dummy device.
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pelorix_app.h"
#include "face/face_button.h"
#include "face/skin_menu.h"
#include "face/tooltip.h"
#include "platform/media/output_device.h"
#include "playback/media_player2.h"
#include "run_until.h"
#include "test_media.h"

namespace quimbo {
namespace {

namespace tm = testmedia;

// Drives the running program with synthetic key, wheel, mouse and menu events, then reads the
// outcome from the call log, the player, the playlist, the mixer, the settings file or the
// accessibility tree. Start comes first in each test: it fills view, which the helpers and checks
// use. Key, Wheel and Choose empty the log before they act, so a check afterwards sees what that
// one action caused. GermanFace changes the environment and fills the bundle folder in SetUp,
// which GoogleTest runs before the test body and so before Start.
class FaceInputProgram : public ::testing::Test {
 protected:
  void Start(int files = 0) {
    tm::QuietFfmpegLog();
    CPelorixApp::Options options;
    // Start(3) writes t0.wav, t1.wav and t2.wav, 20 seconds each, and passes them as arguments in
    // that order.
    for (int i = 0; i < files; ++i) {
      std::string name = "t";  // appended: GCC 12 at -O2 takes "t" + string for an overlapping copy
      name += std::to_string(i);
      const std::string path = dir.File(name + ".wav");
      tm::WriteAudio(path, tm::Sine(440, 0.3, 20.0, 48000, 2), tm::AudioFormat::kWavS16);
      options.arguments.push_back(path);
    }
    // The callback keeps a pointer to the fixture and copies each name, because a string_view need
    // not outlive the call.
    options.callLog = [this](std::string_view name) { log.emplace_back(name); };
    // The folder is the fixture's own temporary one. It is empty unless a derived fixture puts a
    // bundle there before Start.
    options.languageBundleFolders = {bundles.path()};
    options.skinFolders = {QString::fromUtf8(SKIN_DIR)};
    ASSERT_TRUE(app.InitInstance(options));
    view = app.View();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Frame()));
    // Tests read item counts and paths straight after Start, so it returns only when measuring is
    // over.
    ASSERT_TRUE(RunUntil([&] { return !view->Measuring(); })) << "the files never finished joining";
    // Activation is only a request to the window system. Without the wait, a key could be sent
    // before any widget holds the focus.
    app.Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.Frame()));
  }
  // A key as the window gets it from the system: it goes to the focus widget.
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    log.clear();
    QTest::keyClick(app.Frame()->windowHandle(), key, mods);
    // Handles what the key left in the event queue, so callers can read the log at once. A timer
    // pass may run here too and add entries of its own.
    QApplication::processEvents();
  }
  void Wheel(QPoint at, int delta) {
    log.clear();
    // Qt counts 120 units of angle delta for one notch of a common wheel, positive when it turns
    // away from the user. So 240 is two notches up and -120 one notch down.
    QWheelEvent e(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // sendEvent returns after the handlers have run, so the result can be checked without
    // processing events. A child widget under the point gets the event, otherwise the view does.
    QApplication::sendEvent(view->childAt(at) ? view->childAt(at) : view, &e);
  }
  // For checks that allow other entries beside the expected one. Where nothing else may have run,
  // the tests compare the whole log instead.
  bool Logged(const std::string& name) const { return std::find(log.begin(), log.end(), name) != log.end(); }
  // The right press and release, then the context-menu request the window system makes of them.
  QMenu* RightClick(QWidget* on, QPoint at) {
    QTest::mouseClick(on, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, on->mapToGlobal(at));
    QApplication::sendEvent(on, &request);
    QApplication::processEvents();
    // The menu has to open without blocking, since it is picked up after sendEvent has returned.
    // The result is null when no popup is open or the popup is not a QMenu.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
  static QStringList Texts(const QMenu* menu) {
    QStringList texts;
    // Separators become "-", so one list comparison covers texts, order and grouping.
    for (const QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
  }
  // Searches one level only: an entry of a submenu is found by passing that submenu. Returns null
  // when no text matches, which Choose reports as a failure.
  static QAction* Find(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
      if (a->text() == text) return a;
    return nullptr;
  }
  void Choose(QMenu* menu, QAction* action) {
    ASSERT_NE(action, nullptr);
    log.clear();
    action->trigger();
    // trigger() runs the action but does not close the popup as a real click would. Left open, it
    // would still be the active popup at the next right click.
    menu->close();
    QApplication::processEvents();  // the posted command
  }

  // Members are destroyed in reverse order, so app goes before the log its callback writes to and
  // before the folders its files come from.
  tm::TempDir dir;
  QTemporaryDir bundles;
  std::vector<std::string> log;
  CPelorixApp app;
  CPelorixView* view = nullptr;
};

TEST_F(FaceInputProgram, AClickGivesTheFaceTheFocusAndEachKeyRunsItsButtonsCase) {
  Start(3);
  // The focus is taken away before each click, so the check after it can only pass if the click
  // itself gave the focus back.
  view->clearFocus();
  ASSERT_NE(QApplication::focusWidget(), view);
  QTest::mouseClick(view->FaceButton(ID_BTN_REPEAT), Qt::LeftButton);  // a button keeps no focus
  EXPECT_EQ(QApplication::focusWidget(), view);
  view->clearFocus();
  ASSERT_NE(QApplication::focusWidget(), view);
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(80, 125));  // the bare face
  EXPECT_EQ(QApplication::focusWidget(), view);
  const std::pair<Qt::Key, const char*> keys[] = {
      {Qt::Key_Z, "Previous"}, {Qt::Key_X, "Play"},      {Qt::Key_C, "Pause"},     {Qt::Key_V, "Stop"},
      {Qt::Key_B, "Next"},     {Qt::Key_Left, "Backward"}, {Qt::Key_Right, "Forward"},
  };
  // The command cases the keys ran; a timer pass that falls inside a key's event processing
  // logs its painters beside them, which are not this test's.
  auto commands = [&] {
    std::vector<std::string> ran;
    for (const std::string& entry : log)
      for (const auto& k : keys)
        if (entry == k.second) ran.push_back(entry);
    return ran;
  };
  for (const auto& [key, name] : keys) {
    Key(key);
    // Comparing with a list of one entry shows that the key ran its command once and ran none of
    // the other six.
    EXPECT_EQ(commands(), std::vector<std::string>{name}) << name;
  }
  Key(Qt::Key_A);
  EXPECT_TRUE(commands().empty());
  // QPointer turns null when the frame is deleted, so the last wait sees the window really go and
  // not merely hide.
  QPointer<CMainFrame> frame = app.Frame();
  Key(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(Logged("PostClose"));
  EXPECT_TRUE(RunUntil([&] { return frame.isNull(); }));
}

TEST_F(FaceInputProgram, SpacePausesWhatPlaysAndPlaysWhatIsPaused) {
  Start(1);
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetPlayState() == PlayState::kPlaying; }));
  Key(Qt::Key_Space);
  EXPECT_EQ(log, std::vector<std::string>{"Pause"});
  // What Space does depends on the play state, so the pause must have taken effect before the
  // second press.
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetPlayState() == PlayState::kPaused; }));
  Key(Qt::Key_Space);
  EXPECT_EQ(log, std::vector<std::string>{"Play"});
  EXPECT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetPlayState() == PlayState::kPlaying; }));
}

TEST_F(FaceInputProgram, UpAndDownAndTheWheelStepTheVolumeWithinItsRange) {
  Start();
  // One key press or one notch moves the volume by 150: from -300, Down gives -450 and two Ups
  // give -150.
  view->MediaPlayer()->SetVolume(-300);
  Key(Qt::Key_Down);
  EXPECT_EQ(view->MediaPlayer()->GetVolume(), -450);
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);
  EXPECT_EQ(view->MediaPlayer()->GetVolume(), -150);
  Wheel(QPoint(155, 30), 240);  // two notches over the volume slider; held at the top
  EXPECT_EQ(view->MediaPlayer()->GetVolume(), 0);
  Wheel(QPoint(155, 30), -120);
  EXPECT_EQ(view->MediaPlayer()->GetVolume(), -150);
  // A full step from here would give -3100, so the result shows the lower end holding at -3000.
  view->MediaPlayer()->SetVolume(-2950);
  Key(Qt::Key_Down);
  EXPECT_EQ(view->MediaPlayer()->GetVolume(), -3000);
  Wheel(QPoint(80, 80), 120);  // the bare face: nothing
  EXPECT_EQ(view->MediaPlayer()->GetVolume(), -3000);
}

TEST_F(FaceInputProgram, TheWheelScrollsTheListSeeksAndShiftsTheKey) {
  Start(8);
  ASSERT_EQ(view->PlaylistModel().ItemCount(), 8);
  view->PlaylistModel().ScrollTo(0);
  // One notch moves the list by one row: -120 takes the top from 0 to 1, and -240 takes it on to
  // 3. The 600 below is five rows up, which stops at 0.
  Wheel(QPoint(50, 190), -120);  // towards the user: down the list
  EXPECT_EQ(view->PlaylistModel().topIndex, 1);
  Wheel(QPoint(155, 200), -240);  // on the scrollbar too
  EXPECT_EQ(view->PlaylistModel().topIndex, 3);
  Wheel(QPoint(50, 190), 600);
  EXPECT_EQ(view->PlaylistModel().topIndex, 0);
  Wheel(QPoint(100, 140), 120);
  EXPECT_EQ(log, std::vector<std::string>{"Forward"});
  // Each notch is a command of its own, so two notches back log Backward twice.
  Wheel(QPoint(100, 140), -240);
  EXPECT_EQ(log, (std::vector<std::string>{"Backward", "Backward"}));
  if (view->MixerReady()) {
    const int before = view->Mixer().keyShift;
    // The direction depends on the present shift, so that an upper limit cannot swallow the step:
    // from 0 a notch up must give 1, from 4 a notch down must give 3.
    Wheel(QPoint(155, 95), before < 4 ? 120 : -120);
    EXPECT_EQ(view->Mixer().keyShift, before < 4 ? before + 1 : before - 1);
  }
}

TEST_F(FaceInputProgram, DeleteRemovesThePickedRow) {
  Start(3);
  const std::string second = view->PlaylistModel().ItemAt(1).path;
  // The rows start at y 165 and are 12 high, so y 182 lies 5 pixels into the row with index 1.
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 165 + 12 + 5));  // row 2
  ASSERT_EQ(view->PlaylistModel().selectedIndex, 1);
  Key(Qt::Key_Delete);
  EXPECT_TRUE(Logged("RemoveFromPlaylist"));
  ASSERT_EQ(view->PlaylistModel().ItemCount(), 2);
  // Had the last row gone instead, the picked path would still stand at index 1.
  EXPECT_NE(view->PlaylistModel().ItemAt(1).path, second);
}

TEST_F(FaceInputProgram, ARightClickOpensTheFaceMenuWhoseEntriesDoWhatTheButtonsDo) {
  Start();
  QMenu* menu = RightClick(view, QPoint(80, 125));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Texts(menu), (QStringList{"Open…", "Add…", "Load list…", "Save list…", "-", "Change skin", "Output device", "-",
                                      "About Quimbo", "Quit"}));
  QMenu* skins = Find(menu, "Change skin")->menu();
  ASSERT_NE(skins, nullptr);
  QStringList expectedSkins{"Base Skin", "-"};
  // The expected titles come from the same folder the program was given, so adding a skin file
  // there does not break the test.
  for (const SkinFileEntry& f : ListSkinFiles({QString::fromUtf8(SKIN_DIR)})) expectedSkins << f.title;
  EXPECT_EQ(Texts(skins), expectedSkins);
  EXPECT_TRUE(Find(skins, "Base Skin")->isChecked());
  QMenu* devices = Find(menu, "Output device")->menu();
  ASSERT_NE(devices, nullptr);
  ASSERT_FALSE(devices->actions().isEmpty());
  EXPECT_EQ(devices->actions().front()->text(), "Default device");
  EXPECT_TRUE(devices->actions().front()->isChecked());
  // The log shows that the entry ran its command, and the file name below shows that the skin was
  // really loaded.
  Choose(menu, Find(skins, "Walnut"));
  EXPECT_EQ(log, std::vector<std::string>{"SelectSkinFile"});
  EXPECT_TRUE(view->Skins().Skin().file.endsWith("/Walnut.bmp"));

  // On a button the face's menu opens as well; About shows name, version and libraries.
  menu = RightClick(view->FaceButton(ID_BTN_PLAY), QPoint(5, 5));
  ASSERT_NE(menu, nullptr);
  Choose(menu, Find(menu, "About Quimbo"));
  // The box is looked up by object name among the view's descendants. It must open without
  // blocking, or Choose would not have returned.
  auto* about = view->findChild<QMessageBox*>("aboutBox");
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->text().startsWith("Quimbo 0.")) << qPrintable(about->text());
  for (const char* library : {"Qt ", "FFmpeg", "SDL ", "libcdio "}) EXPECT_TRUE(about->text().contains(library)) << library;
  about->close();

  menu = RightClick(view, QPoint(80, 125));
  ASSERT_NE(menu, nullptr);
  QPointer<CMainFrame> frame = app.Frame();
  Choose(menu, Find(menu, "Quit"));
  EXPECT_EQ(log, std::vector<std::string>{"PostClose"});
  EXPECT_TRUE(RunUntil([&] { return frame.isNull(); }));
}

// The output device: SDL's devices after the default one; the choice is the card's at once and is
// in the settings when the program has closed.
TEST_F(FaceInputProgram, TheMenuChoosesTheOutputDeviceAndTheSettingsKeepIt) {
  tm::DiskAudioOutput disk{dir.File("out.raw")};  // a driver that names its device
  Start();
  const std::vector<std::string> names = media::OutputDevices();
  ASSERT_FALSE(names.empty());
  QMenu* menu = RightClick(view, QPoint(80, 125));
  ASSERT_NE(menu, nullptr);
  QMenu* devices = Find(menu, "Output device")->menu();
  QStringList expected{"Default device", "-"};
  for (const std::string& n : names) expected << QString::fromStdString(n);
  EXPECT_EQ(Texts(devices), expected);
  // The last name is taken rather than the default entry, so the choice must travel through the
  // menu, the card and the settings.
  Choose(menu, Find(devices, QString::fromStdString(names.back())));
  EXPECT_EQ(media::ChosenOutputDevice(), names.back());
  QPointer<CMainFrame> frame = app.Frame();
  frame->close();
  // The settings are read only after the frame is gone, because they are checked as they stand
  // once the program has closed.
  ASSERT_TRUE(RunUntil([&] { return frame.isNull(); }));
  QFile ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/quimbo/quimbo.ini");
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ini.readAll().contains(QByteArray("Output_Device=") + QByteArray::fromStdString(names.back())));
  // The choice lives outside the app object and would outlast it. Dropping it here means the last
  // check can pass only if the new start reads the settings file.
  media::ChooseOutputDevice("");
  CPelorixApp again;  // a new start reads the choice back
  ASSERT_TRUE(again.InitInstance({}));
  EXPECT_EQ(media::ChosenOutputDevice(), names.back());
  // Keeps this test's choice from reaching later tests in the same process.
  media::ChooseOutputDevice("");
}

// The accessible children of the face: every button and every zone by its tooltip text.
TEST_F(FaceInputProgram, AScreenReaderFindsEveryButtonAndZoneNamed) {
  Start();
  EXPECT_TRUE(app.Frame()->testAttribute(Qt::WA_AlwaysShowToolTips));
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(face, nullptr);
  QStringList names;
  for (int i = 0; i < face->childCount(); ++i) {
    QAccessibleInterface* child = face->child(i);
    ASSERT_NE(child, nullptr);
    // Parent, child and index must agree in both directions, since assistive tools walk the tree
    // either way.
    EXPECT_EQ(child->parent(), face);
    EXPECT_EQ(face->indexOfChild(child), i);
    names << child->text(QAccessible::Name);
    if (child->text(QAccessible::Name) == "Volume control") {
      EXPECT_EQ(child->role(), QAccessible::Slider);
      // Accessible rectangles are in screen coordinates, hence mapToGlobal. The zone spans x 150
      // to 159 and y 10 to 59 of the view, which holds the point (155, 30) where the volume test
      // turns the wheel.
      EXPECT_EQ(child->rect(), QRect(view->mapToGlobal(QPoint(150, 10)), QSize(10, 50)));
      EXPECT_EQ(face->childAt(child->rect().center().x(), child->rect().center().y()), child);
    }
  }
  for (int i = 0; i < kButtonCount; ++i) {
    // Button ids and tooltip ids both run on without gaps in the same order, so the one index i
    // pairs a button with its tip. A button inserted in one sequence alone would break the
    // pairing.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(view->FaceButton(uint32_t(ID_BTN_POWER + i)));
    const QString tip = view->ToolTip()->ToolText(view->FaceButton(uint32_t(ID_BTN_POWER + i)), kTooltipFirst + i);
    // Without this check a button with neither tip nor name would pass the comparisons below.
    ASSERT_FALSE(tip.isEmpty());
    EXPECT_EQ(button->text(QAccessible::Name), tip);
    EXPECT_EQ(button->text(QAccessible::Description), tip);
    EXPECT_TRUE(names.contains(tip)) << qPrintable(tip);
  }
  for (const char* zone : {"Volume control", "Key control", "Playlist scrollbar", "Seeking bar"}) {
    EXPECT_TRUE(names.contains(zone)) << zone;
  }
}

// A tip shows when the pointer rests on a button while another window of the desktop is active.
TEST_F(FaceInputProgram, TooltipsShowWhileAnotherWindowIsActive) {
  Start();
  QWidget other;
  other.setGeometry(500, 500, 100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_FALSE(app.Frame()->isActiveWindow());
  QWidget* play = view->FaceButton(ID_BTN_PLAY);
  // The first move brings the pointer onto the button and the second moves it within the button,
  // as a real pointer would before it rests.
  QTest::mouseMove(play, QPoint(5, 5));
  QTest::mouseMove(play, QPoint(6, 6));
  // Qt shows a tip only after the pointer has rested for a while, so the test polls instead of
  // checking at once.
  EXPECT_TRUE(RunUntil([] { return QToolTip::isVisible(); }, 10000));
  EXPECT_EQ(QToolTip::text(), "Play");
  // The tip is shared by the whole application and would otherwise stay up into the next test.
  QToolTip::hideText();
}

class GermanFace : public FaceInputProgram {
 protected:
  void SetUp() override {
    // These variables take precedence over LANG when the message language is chosen, so a value
    // from the caller's environment would hide the German setting.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) qunsetenv(name);
    qputenv("LANG", "de_DE.UTF-8");
    // The copy has to be in place before Start, which hands this folder to InitInstance.
    ASSERT_TRUE(QFile::copy(GERMAN_BUNDLE, bundles.filePath("quimbo0407.dll")));
  }
};

TEST_F(GermanFace, MenuNamesAndQtsOwnDialogTextsAreGerman) {
  Start();
  QMenu* menu = RightClick(view, QPoint(80, 125));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Texts(menu), (QStringList{"Öffnen…", "Hinzufügen…", "Liste laden…", "Liste speichern…", "-", "Skin wechseln",
                                      "Ausgabegerät", "-", "Über Quimbo", "Beenden"}));
  menu->close();
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
  QStringList names;
  for (int i = 0; i < face->childCount(); ++i) names << face->child(i)->text(QAccessible::Name);
  EXPECT_TRUE(names.contains(QString::fromUtf8("Lautstärke")));
  // The box is built after Start because its standard buttons take their texts from the
  // translations installed at that time. These words come from Qt, not from the program's menu.
  QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
  // The mnemonic mark is removed because its place in the word is not what is tested.
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Abbrechen");
  EXPECT_EQ(box.button(QDialogButtonBox::Open)->text().remove('&'), QString::fromUtf8("Öffnen"));
}

TEST_F(FaceInputProgram, QtsOwnDialogTextsStayEnglishWithoutABundle) {
  Start();
  // No bundle was copied for this fixture, so the button must keep Qt's built-in English text.
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Cancel");
}

}  // namespace
}  // namespace quimbo
