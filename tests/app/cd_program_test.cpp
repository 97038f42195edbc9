// The CD through the whole program (offscreen): with Check_Audio_CD=1 and CD_Drive naming a disc
// image, the first timer tick lists its tracks; a broken image lists nothing and the program
// runs on.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/pelorix_app.h"
#include "run_until.h"
#include "cd_image.h"
#include "playback/cd_audio.h"

namespace quimbo {
namespace {

class CdProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
  }
  void TearDown() override { qputenv("XDG_CONFIG_HOME", saved); }
  void Settings(const std::string& text) {
    const std::string path = dir.filePath("config/quimbo/quimbo.ini").toStdString();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Start-up, `during`, then Power and the shutdown.
  void Run(const std::function<void(CPelorixView&)>& during) {
    CPelorixApp app;
    ASSERT_TRUE(app.InitInstance());
    QPointer<CMainFrame> frame = app.Frame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    during(*app.View());
    app.View()->OnCommand(ID_BTN_POWER);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(frame.isNull());
  }
  // The first tick, whether the program's own timer has run it already or not.
  static void FirstTick(CPelorixView& view) {
    if (view.PlaylistModel().ItemCount() == 0 && !view.Poller().cdTracksListed) view.OnTimer();
  }
  // The strip's title once the face has been drawn again.
  static QString Title(CPelorixView& view) {
    view.OnTimer();
    view.OnTimer();
    return view.Time().lastTitle;
  }
  static void Drop(CPelorixView& view, const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(80, 125), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    QDropEvent drop(QPointF(80, 125), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    ASSERT_TRUE(RunUntil([&] { return !view.Measuring(); })) << "the dropped list never finished joining";
  }
  QTemporaryDir dir;
  QByteArray saved;
};

TEST_F(CdProgram, TheFirstTickListsTheTracksOfTheImage) {
  const std::string folder = dir.filePath("disc").toStdString();
  std::filesystem::create_directories(folder);
  testmedia::CdImageSpec spec;
  spec.baseSectors = 20;
  const testmedia::CdImage image = testmedia::WriteCdImage(folder, "disc.cue", spec);
  Settings("[Settings]\nCheck_Audio_CD=1\nCD_Drive=" + image.cuePath + "\n");
  Run([&](CPelorixView& view) {
    FirstTick(view);
    ASSERT_EQ(view.PlaylistModel().ItemCount(), 13);
    for (int t = 1; t <= 13; ++t) {
      const PlayItem& item = view.PlaylistModel().ItemAt(t - 1);
      EXPECT_EQ(item.path, (t < 10 ? "Track0" : "Track") + std::to_string(t) + ".cda");
      EXPECT_EQ(item.duration, static_cast<double>(image.MsfLength(t)));
      EXPECT_EQ(ShownName(item), item.path) << "a disc without CD-Text keeps the track names";
    }
    EXPECT_TRUE(view.Poller().cdTracksListed);
    view.OnTimer();
    EXPECT_EQ(view.PlaylistModel().ItemCount(), 13);  // listed once

    std::filesystem::remove(image.cuePath);  // the disc taken out
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.PlaylistModel().ItemCount() == 0; }, 10000));
  });
}

// A disc with CD-Text: its tracks are listed as "Performer – Title" (the disc's performer where a
// track names none), the strip names the track that plays so, a track without a title keeps its
// name, and hostile text (a charset that is not UTF-8, control characters, a huge title) shows
// cleaned and bounded. A list of the disc's tracks loaded while it is in is named the same way.
TEST_F(CdProgram, TracksAreNamedByTheDiscsCdText) {
  const std::string folder = dir.filePath("disc").toStdString();
  std::filesystem::create_directories(folder);
  testmedia::CdImageSpec spec;
  spec.audioTracks = 3;
  spec.baseSectors = 20;
  spec.discTitle = "\"Blue Album\"";
  spec.discPerformer = "\"The Band\"";
  spec.trackTitles = {"\"Opening\"", "", "\"Caf\xE9\x01\x1B[2J" + std::string(3000, 'z') + "\""};
  const testmedia::CdImage image = testmedia::WriteCdImage(folder, "disc.cue", spec);
  Settings("[Settings]\nCheck_Audio_CD=1\nCD_Drive=" + image.cuePath + "\n");
  const std::string dash = " \xE2\x80\x93 ";
  const std::string hostile = "The Band" + dash + "Caf\xC3\xA9 [2J" + std::string(171, 'z');
  const std::vector<std::string> shown = {"The Band" + dash + "Opening", "Track02.cda", hostile, "Track04.cda"};
  Run([&](CPelorixView& view) {
    FirstTick(view);
    ASSERT_EQ(view.PlaylistModel().ItemCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ShownName(view.PlaylistModel().ItemAt(i)), shown[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(view.PlaylistModel().ItemAt(0).tags, (ItemTags{"Opening", "The Band", "Blue Album"}));

    view.OnCommand(ID_BTN_PLAY);
    EXPECT_EQ(Title(view), QString::fromStdString(shown[0]));
    view.OnCommand(ID_BTN_NEXT);
    EXPECT_EQ(Title(view), QStringLiteral("Track02.cda"));
    view.OnCommand(ID_BTN_NEXT);
    const QString title = Title(view);
    EXPECT_EQ(title, QString::fromStdString(hostile));
    for (const QChar c : title) EXPECT_TRUE(c.isPrint()) << static_cast<int>(c.unicode());
    view.OnCommand(ID_BTN_STOP);

    // Track 3 and track 1 again, from a list file: measured on the disc, named by it.
    const std::string list = folder + "/tracks.pla";
    std::ofstream(list, std::ios::binary) << std::string("Track03.cda\0Track01.cda\0", 24);
    view.OnCommand(ID_BTN_PL_CLEAR);
    ASSERT_EQ(view.PlaylistModel().ItemCount(), 0);
    Drop(view, list);
    ASSERT_EQ(view.PlaylistModel().ItemCount(), 2);
    EXPECT_EQ(ShownName(view.PlaylistModel().ItemAt(0)), hostile);
    EXPECT_EQ(ShownName(view.PlaylistModel().ItemAt(1)), shown[0]);
  });
}

TEST_F(CdProgram, BrokenImagesListNothingAndTheProgramRunsOn) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> make;
  };
  const std::vector<Case> cases = {
      {"empty cue", [](const std::string& d) { std::ofstream(d + "/e.cue"); return d + "/e.cue"; }},
      {"cue naming a missing bin",
       [](const std::string& d) {
         std::ofstream(d + "/m.cue") << "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
         return d + "/m.cue";
       }},
      {"a directory", [](const std::string& d) { return d; }},
      {"nothing there", [](const std::string& d) { return d + "/none.cue"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir.filePath(c.name).toStdString();
    std::filesystem::create_directories(folder);
    Settings("[Settings]\nCheck_Audio_CD=1\nCD_Drive=" + c.make(folder) + "\n");
    Run([&](CPelorixView& view) {
      view.OnTimer();
      QTest::qWait(350);  // a tick of the program's own
      view.OnTimer();
      EXPECT_EQ(view.PlaylistModel().ItemCount(), 0);
      EXPECT_FALSE(view.Poller().cdTracksListed);
    });
  }
}

TEST_F(CdProgram, PollingOffListsNothing) {
  const std::string folder = dir.filePath("disc").toStdString();
  std::filesystem::create_directories(folder);
  const testmedia::CdImage image = testmedia::WriteCdImage(folder, "disc.cue");
  Settings("[Settings]\nCD_Drive=" + image.cuePath + "\n");
  Run([&](CPelorixView& view) {
    view.OnTimer();
    EXPECT_EQ(view.PlaylistModel().ItemCount(), 0);
  });
}


// Play on a listed track: the player's CD device opens and plays it; at its end the next track
// follows by itself; Stop closes the device, and the poller is back at work.
TEST_F(CdProgram, AListedTrackPlaysAndTheNextFollowsAtItsEnd) {
  const std::string folder = dir.filePath("disc").toStdString();
  std::filesystem::create_directories(folder);
  testmedia::CdImageSpec spec;
  spec.audioTracks = 3;
  spec.baseSectors = 20;
  const testmedia::CdImage image = testmedia::WriteCdImage(folder, "disc.cue", spec);
  Settings("[Settings]\nCheck_Audio_CD=1\nCD_Drive=" + image.cuePath + "\n");
  Run([&](CPelorixView& view) {
    FirstTick(view);
    ASSERT_EQ(view.PlaylistModel().ItemCount(), 4);
    view.OnCommand(ID_BTN_PLAY);
    ASSERT_NE(view.PlayerCd().DeviceId(), 0u);
    EXPECT_TRUE(view.Player().cdMode);
    EXPECT_EQ(view.PlayerCd().QueryCdMode(), kMciModePlay);
    EXPECT_EQ(TmsfTrack(view.PlayerCd().QueryCdPosition()), 1u);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view.PlaylistModel().currentIndex == 1 && TmsfTrack(view.PlayerCd().QueryCdPosition()) == 2; }, 10000));
    EXPECT_EQ(view.PlayerCd().QueryCdMode(), kMciModePlay);
    view.OnCommand(ID_BTN_STOP);
    EXPECT_EQ(view.PlayerCd().DeviceId(), 0u);
    view.OnTimer();
    EXPECT_EQ(view.PlaylistModel().ItemCount(), 4);  // the disc is still in: nothing listed twice
  });
}

}  // namespace
}  // namespace quimbo
