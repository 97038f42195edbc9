// The settings through the whole program (offscreen): what start-up takes from quimbo.ini and
// what the shutdown after Power writes back.
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/pelorix_app.h"
#include "platform/system/system.h"
#include "playback/media_player2.h"

namespace quimbo {
namespace {

// Points XDG_CONFIG_HOME at a folder of the test's own, runs the whole program there and checks
// what start-up made of quimbo.ini and what the closing wrote back. Put belongs before Run,
// because start-up reads the file, and Get after it, because the shutdown writes it. The folder
// lasts for the whole test, so one run hands its settings to the next through the file.
class SettingsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    path = dir.filePath("config/quimbo/quimbo.ini").toStdString();
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", saved);
  }
  // Replaces the whole file, so nothing an earlier run saved is left in it. The folder has to be
  // made first, since an ofstream creates only the file.
  void Put(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string Get() const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // One run of the program: start-up, `during`, then Power and the shutdown.
  void Run(const std::function<void(CPelorixView&, CMainFrame&)>& during) {
    CPelorixApp app;
    ASSERT_TRUE(app.InitInstance());
    // Turns null when the frame is deleted, so the last check can ask whether it is gone without
    // touching it.
    QPointer<CMainFrame> frame = app.Frame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    during(*app.View(), *frame);
    app.View()->OnCommand(ID_BTN_POWER);
    // Power only posts the close, so the event loop has to turn for it. Deferred deletes are not
    // among the events processEvents handles here, hence the separate call for them.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(frame.isNull());
  }
  QTemporaryDir dir;
  QByteArray saved;
  std::string path;
};

TEST_F(SettingsProgram, AFirstRunStartsFromTheDefaultsAndWritesSixKeys) {
  Run([](CPelorixView& view, CMainFrame& frame) {
    EXPECT_EQ(view.Player().repeatMode, RepeatMode::kNone);
    EXPECT_FALSE(view.MediaPlayer()->GetMute());
    EXPECT_EQ(view.MediaPlayer()->GetVolume(), 0);
    EXPECT_EQ(frame.pos(), QPoint(150, 150));
    EXPECT_TRUE(view.Skins().Skin().file.isEmpty());
    EXPECT_FALSE(view.Poller().checkAudioCd);
  });
  EXPECT_EQ(Get(), "[Settings]\nRepeat=0\nMute=0\nVolume=0\nPosition_X=150\nPosition_Y=150\nSkin_File=\n");
}

TEST_F(SettingsProgram, AHandSetFileReachesThePlayerAndSurvivesTheSave) {
  Put("[Settings]\nVolume=-1500\nMute=1\nRepeat=2\nCheck_Audio_CD=1\nsomething unknown\n");
  Run([](CPelorixView& view, CMainFrame&) {
    EXPECT_EQ(view.MediaPlayer()->GetVolume(), -1500);
    EXPECT_TRUE(view.MediaPlayer()->GetMute());
    EXPECT_EQ(view.Player().repeatMode, RepeatMode::kList);
    EXPECT_TRUE(view.Poller().checkAudioCd);
  });
  // Keys found in the file keep their place, and the line that is no key stays. Only the three
  // keys the file lacked are added, at the end.
  EXPECT_EQ(Get(),
            "[Settings]\nVolume=-1500\nMute=1\nRepeat=2\nCheck_Audio_CD=1\nsomething unknown\n"
            "Position_X=150\nPosition_Y=150\nSkin_File=\n");
}

// Each key's owner brings a value edited by hand into its range.
TEST_F(SettingsProgram, EditedValuesAreBroughtIntoRange) {
  struct Case {
    const char* line;
    RepeatMode repeatMode;
    int32_t volume;
    bool mute, checkAudioCd;
  };
  // Each key treats a bad value its own way. Repeat outside 0 to 3 becomes kNone instead of the
  // nearest mode (4 does not give 3), Volume is clamped to -3000 to 0 (-3001 gives -3000, 250
  // gives 0), and the two flags are on for a nonzero number such as -7 or 2.
  const Case cases[] = {
      {"Repeat=1", RepeatMode::kItem, 0, false, false},
      {"Repeat=2", RepeatMode::kList, 0, false, false},
      {"Repeat=3", RepeatMode::kShuffle, 0, false, false},
      {"Repeat=4", RepeatMode::kNone, 0, false, false},
      {"Repeat=-1", RepeatMode::kNone, 0, false, false},
      {"Volume=-1500", RepeatMode::kNone, -1500, false, false},
      {"Volume=-3001", RepeatMode::kNone, -3000, false, false},
      {"Volume=250", RepeatMode::kNone, 0, false, false},
      {"Mute=1", RepeatMode::kNone, 0, true, false},
      {"Mute=-7", RepeatMode::kNone, 0, true, false},
      {"Check_Audio_CD=2", RepeatMode::kNone, 0, false, true},
  };
  for (const Case& c : cases) {
    Put(std::string("[Settings]\n") + c.line + "\n");
    Run([&](CPelorixView& view, CMainFrame&) {
      EXPECT_EQ(view.Player().repeatMode, c.repeatMode) << c.line;
      EXPECT_EQ(view.MediaPlayer()->GetVolume(), c.volume) << c.line;
      EXPECT_EQ(view.MediaPlayer()->GetMute(), c.mute) << c.line;
      EXPECT_EQ(view.Poller().checkAudioCd, c.checkAudioCd) << c.line;
    });
  }
}

TEST_F(SettingsProgram, ASkinFileThatIsGoneGivesTheBuiltInSkinAndIsSavedEmpty) {
  const QString skin = dir.filePath("Deleted.bmp");
  Put("[Settings]\nSkin_File=" + skin.toStdString() + "\n");
  Run([](CPelorixView& view, CMainFrame&) { EXPECT_TRUE(view.Skins().Skin().file.isEmpty()); });
  EXPECT_NE(Get().find("Skin_File=\n"), std::string::npos) << Get();
}

TEST_F(SettingsProgram, AnOffScreenPositionFallsBackToAThirdOfTheScreen) {
  Put("[Settings]\nPosition_X=5000\nPosition_Y=40\n");
  Run([](CPelorixView&, CMainFrame& frame) {
    // The coordinates are judged apart: 5000 is replaced, 40 is kept. The division drops the
    // fraction, so a screen 800 wide would give 266.
    EXPECT_EQ(frame.pos(), QPoint(system::ScreenSize().width() / 3, 40));
  });
}

TEST_F(SettingsProgram, TheWindowReopensWhereItWasClosed) {
  const QPoint placed(123, 77);
  Run([&](CPelorixView&, CMainFrame& frame) { frame.move(placed); });
  Run([&](CPelorixView&, CMainFrame& frame) { EXPECT_EQ(frame.pos(), placed); });
  // The second run saved the position again, so an offset added on each save or restore would
  // carry this one further away.
  Run([&](CPelorixView&, CMainFrame& frame) { EXPECT_EQ(frame.pos(), placed) << "no creep from run to run"; });
}

}  // namespace
}  // namespace quimbo
