// The whole program on the real engine and card, its playlist built the way a new user builds it:
// the face's buttons pressed with the pointer, the real file dialogs answered by typing names and
// pressing Enter, a row double-clicked. The card's output goes to SDL's disk driver in real time.
// The card is program-wide and opens its device once, so the case needs a process of its own.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QListView>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/pelorix_app.h"
#include "face/face_button.h"
#include "face/layout.h"
#include "playback/media_player2.h"
#include "playlist/kept_list.h"
#include "playlist/list_formats.h"
#include "../app/face_pixels.h"
#include "../app/run_until.h"
#include "test_media.h"

namespace quimbo {
namespace {

namespace tm = testmedia;
constexpr int kRate = 48000;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The user at the keyboard and the pointer: a file dialog that comes up gets the answer waiting
// for it typed into its name field (or its names clicked in its list of files) and Enter pressed;
// a message box over it (the replace prompt) is read and answered Yes. A dialog only shows inside
// the command's modal loop, so this runs from a timer.
class DialogHand {
 public:
  DialogHand() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
    timer_.start(20);
  }
  // What to type into the next file dialog.
  void Answer(const QString& text) {
    answer_ = text;
    typedInto_ = nullptr;
  }
  // The names to click in the next file dialog's list instead.
  void Pick(const QStringList& names) {
    picks_ = names;
    typedInto_ = nullptr;
  }
  // What each dialog's name field held when Enter was pressed (the dialog completes a name
  // typed there from its list of files as it is typed).
  QStringList typed;
  QStringList stuck;  // the fields of dialogs that never took their answer
  QStringList boxesSeen;

 private:
  void Step() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      boxesSeen << box->text();
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
        QTest::mouseClick(yes, Qt::LeftButton);
      } else {
        box->reject();
      }
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog || !dialog->isVisible()) return;
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) return;
    if (typedInto_ != dialog) {
      if (answer_.isEmpty() && picks_.isEmpty()) return;
      if (!picks_.isEmpty() && !Pick(*dialog)) return;  // its folder is still being read
      typedInto_ = dialog;
      stepsOnDialog_ = 0;
      edit->setFocus();
      if (!answer_.isEmpty()) QTest::keyClicks(edit, answer_);
      answer_.clear();
      typed << edit->text();
      PressEnter(edit);
    } else if (++stepsOnDialog_ > 3000) {
      // Never taken: the command goes on (and the test fails) instead of waiting for ever.
      stuck << edit->text();
      dialog->reject();
    } else if (!edit->text().isEmpty()) {
      // The name completer's list took the first Enter: a user presses it again.
      PressEnter(edit);
    }
  }
  // Enter may bring up a prompt with a modal loop of its own: it is pressed from a call of its
  // own, so that this timer, which Qt does not run again inside its own call, can answer it.
  static void PressEnter(QLineEdit* edit) {
    QTimer::singleShot(0, edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); });
  }
  // Clicks the names in the dialog's list of files, holding Ctrl after the first.
  bool Pick(QFileDialog& dialog) {
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    auto* model = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
    if (!model) return false;
    std::vector<QRect> at;
    for (const QString& name : picks_) {
      const QModelIndex index = model->index(dialog.directory().filePath(name));
      const QRect r = index.isValid() ? list->visualRect(index) : QRect();
      if (r.isEmpty()) return false;
      at.push_back(r);
    }
    for (size_t i = 0; i < at.size(); ++i) {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier, at[i].center());
    }
    picks_.clear();
    return true;
  }

  QTimer timer_;
  QString answer_;
  QStringList picks_;
  int stepsOnDialog_ = 0;
  QPointer<QFileDialog> typedInto_;
};

class PlaylistProgram : public ::testing::Test {
 protected:
  // The program is started from the folder of the user's files, where the dialogs open; the
  // names are typed as they show there.
  void SetUp() override {
    startedIn = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.File(""))));
    CPelorixApp::Options options;
    ASSERT_TRUE(app.InitInstance(options));
    view = app.View();
  }
  // A click on the face's button; what it gives to measure has joined when it returns.
  void Press(uint32_t id) {
    QTest::mouseClick(view->FaceButton(id), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(RunUntil([&] { return !view->Measuring(); })) << "the files never finished joining";
  }
  QImage Block(QRect r) const { return view->WindowSurface().Image().copy(r); }
  bool ShowsGlyph(const QImage& atlas, QRect glyph, FaceRectXYWH slot) const {
    return Block(QRect(slot.x, slot.y, slot.w, slot.h)) == atlas.copy(glyph).convertToFormat(view->WindowSurface().Image().format());
  }
  int CurrentColourPixels(int row) const { return PlayingRowPixels(view->WindowSurface().Image(), row); }
  // The fixture's own program closed, for a test that starts one of its own; then `count` copies
  // of one mono tone of `seconds`, named by number from `firstName` on.
  std::vector<std::string> CloseAndCopyATone(int count, int firstName, double seconds) {
    QPointer<CMainFrame> first = app.Frame();
    first->close();
    EXPECT_TRUE(RunUntil([&] { return first.isNull(); }));
    const std::string tone = dir.File("tone.wav");
    tm::WriteAudio(tone, tm::Sine(440, 0.3, seconds, 8000, 1), tm::AudioFormat::kWavS16);
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
      std::string name = std::to_string(firstName + i);  // appended: GCC 12 at -O2 takes "f" + string for an overlapping copy
      name += ".wav";
      files.push_back(dir.File(name));
      std::filesystem::copy_file(tone, files.back());
    }
    return files;
  }

  void TearDown() override { QDir::setCurrent(startedIn); }

  tm::TempDir dir;
  QString startedIn;
  tm::DiskAudioOutput out{dir.File("out.raw")};
  tm::ScopedEnv paced{"SDL_DISKAUDIODELAY", nullptr};  // the disk driver keeps real time
  CPelorixApp app;
  CPelorixView* view = nullptr;
};

// Holds the program's measuring worker at one file until released.
struct MeasuringGate {
  std::mutex mu;
  std::condition_variable cv;
  bool held = false, released = false;
  std::function<void(const std::string&)> HoldAt(std::string file) {
    return [this, file = std::move(file)](const std::string& path) {
      if (path != file) return;
      std::unique_lock lock(mu);
      held = true;
      cv.wait(lock, [&] { return released; });
    };
  }
  void Release() {
    {
      const std::lock_guard lock(mu);
      released = true;
    }
    cv.notify_all();
  }
  bool Held() {
    const std::lock_guard lock(mu);
    return held;
  }
  struct ReleaseAtEnd {
    MeasuringGate& gate;
    ~ReleaseAtEnd() { gate.Release(); }
  };
};

// Many files on the command line: while the measuring worker is held at the last one, the face
// plays the first and paints its row as the one playing, and the others have joined in order.
TEST_F(PlaylistProgram, ManyFilesOnTheCommandLinePlayAndShowTheFirstBeforeTheLastIsMeasured) {
  const std::vector<std::string> files = CloseAndCopyATone(200, 1000, 3.0);
  MeasuringGate gate;
  CPelorixApp::Options options;
  options.arguments = files;
  options.beforeMeasuring = gate.HoldAt(files.back());
  CPelorixApp many;
  MeasuringGate::ReleaseAtEnd releaseAtEnd{gate};  // before `many` goes, which waits for its worker
  ASSERT_TRUE(many.InitInstance(options));
  view = many.View();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(many.Frame()));
  ASSERT_TRUE(RunUntil([&] { return gate.Held(); }));
  ASSERT_TRUE(RunUntil([&] { return view->PlaylistModel().ItemCount() == 199; }));
  ASSERT_TRUE(RunUntil([&] {
    return view->MediaPlayer()->GetPlayState() == PlayState::kPlaying && CurrentColourPixels(0) > 0;
  })) << "the first row is painted as the one playing";
  EXPECT_TRUE(view->Measuring());
  EXPECT_EQ(view->PlaylistModel().currentIndex, 0);
  gate.Release();
  ASSERT_TRUE(RunUntil([&] { return !view->Measuring(); }));
  std::vector<std::string> listed;
  for (const PlayItem& item : view->PlaylistModel()) listed.push_back(item.path);
  EXPECT_EQ(listed, files);
}

// Closed while its worker is held at the 10th of 30 files: the list kept at close has all 30,
// in order, so a quick quit does not shorten the list the next start restores.
TEST_F(PlaylistProgram, AProgramClosedWhileItMeasuresKeepsEveryFileItWasGiven) {
  const std::vector<std::string> files = CloseAndCopyATone(30, 100, 1.0);
  MeasuringGate gate;
  CPelorixApp::Options options;
  options.arguments = files;
  options.enqueue = true;
  options.beforeMeasuring = gate.HoldAt(files[9]);
  CPelorixApp closing;
  ASSERT_TRUE(closing.InitInstance(options));
  ASSERT_TRUE(RunUntil([&] { return gate.Held() && closing.View()->PlaylistModel().ItemCount() == 9; }));
  // The close waits for the worker, held here: a watcher lets it go once the list is kept.
  std::thread watcher([&] {
    for (;;) {
      KeptList kept;
      if (ReadKeptList(kept) && !kept.paths.empty()) break;  // written (the first close kept none)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    gate.Release();
  });
  MeasuringGate::ReleaseAtEnd releaseAtEnd{gate};
  QPointer<CMainFrame> frame = closing.Frame();
  frame->close();
  ASSERT_TRUE(RunUntil([&] { return frame.isNull(); }));
  watcher.join();
  KeptList kept;
  ASSERT_TRUE(ReadKeptList(kept));
  EXPECT_EQ(kept.paths, files);
}

TEST_F(PlaylistProgram, ANewUserBuildsSavesAndReloadsAListAndPlaysItsSecondRow) {
  tm::QuietFfmpegLog();
  // Long enough that the first file still plays while the others are added and the list saved.
  const std::string a = dir.File("a.wav"), b = dir.File("sweep.flac"), c = dir.File("c.wav");
  const tm::Audio aTone = tm::FadeEdges(tm::Sine(440, 0.5, 30.0, kRate, 2), 0.002);
  const tm::Audio bSweep = tm::Chirp(300, 1500, 0.5, 4.0, kRate, 2);
  const tm::Audio cTone = tm::FadeEdges(tm::Sine(2500, 0.5, 3.0, kRate, 2), 0.002);
  tm::WriteAudio(a, aTone, tm::AudioFormat::kWavS16);
  tm::WriteAudio(b, bSweep, tm::AudioFormat::kFlac);
  tm::WriteAudio(c, cTone, tm::AudioFormat::kWavS16);
  // An old list where the new one is saved: the dialog asks before replacing it.
  const std::string list = dir.File("mine.pla");
  { std::ofstream(list, std::ios::binary) << "old.mp3" << '\0'; }
  DialogHand hand;

  // Open: the chosen file is the whole list and plays.
  hand.Answer(QStringLiteral("a.wav"));
  Press(ID_BTN_OPEN);
  ASSERT_EQ(view->PlaylistModel().ItemCount(), 1);
  EXPECT_EQ(view->PlaylistModel().ItemAt(0).path, a);
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetCurrentPosition() > 0.2; }));
  const QRect strip(region::DisplayStrip.x, region::DisplayStrip.y, region::DisplayStrip.w, region::DisplayStrip.h);
  const QImage titleOfA = Block(strip);

  // Add: two names picked at once in the dialog's list.
  hand.Pick({QStringLiteral("sweep.flac"), QStringLiteral("c.wav")});
  Press(ID_BTN_PL_ADD);
  ASSERT_EQ(view->PlaylistModel().ItemCount(), 3);
  EXPECT_EQ(view->PlaylistModel().ItemAt(1).path, b);
  EXPECT_EQ(view->PlaylistModel().ItemAt(2).path, c);

  // Save: the name typed without its extension; the old list is replaced after the prompt.
  hand.Answer(QStringLiteral("mine"));
  Press(ID_BTN_PL_SAVE);
  ASSERT_EQ(hand.boxesSeen.size(), 1);
  EXPECT_TRUE(hand.boxesSeen[0].contains(QStringLiteral("mine.pla"))) << hand.boxesSeen[0].toStdString();
  EXPECT_EQ(ReadBytes(list), a + '\0' + b + '\0' + c + '\0');

  Press(ID_BTN_PL_CLEAR);
  EXPECT_EQ(view->PlaylistModel().ItemCount(), 0);

  hand.Answer(QStringLiteral("mine.pla"));
  Press(ID_BTN_PL_LOAD);
  ASSERT_EQ(view->PlaylistModel().ItemCount(), 3);
  EXPECT_EQ(view->PlaylistModel().ItemAt(0).path, a);
  EXPECT_EQ(view->PlaylistModel().ItemAt(1).path, b);
  EXPECT_EQ(view->PlaylistModel().ItemAt(2).path, c);
  EXPECT_NEAR(view->PlaylistModel().ItemAt(1).duration, 4.0, 0.01);
  EXPECT_TRUE(hand.stuck.empty()) << hand.stuck.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(hand.typed.size(), 4) << hand.typed.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(hand.boxesSeen.size(), 1) << hand.boxesSeen.join(QLatin1Char('\n')).toStdString();

  // The second row, double-clicked.
  QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(50, 165 + 12 + 6));
  EXPECT_EQ(view->PlaylistModel().currentIndex, 1);

  // The digits count its seconds from 00:00; the panel marks its row; the title is its name.
  const QImage atlas = view->LoadAtlas();
  auto digitsShow = [&](int second) {
    const int glyphs[4] = {0, 0, 0, second};
    for (size_t i = 0; i < 4; ++i) {
      const FaceRectXYWH g = sprite::TimeDigit(glyphs[i]);
      if (!ShowsGlyph(atlas, QRect(g.x, g.y, g.w, g.h), region::TimeDigits[i])) return false;
    }
    return true;
  };
  ASSERT_TRUE(RunUntil([&] { return digitsShow(1); }));
  EXPECT_EQ(view->PlaylistModel().currentIndex, 1);
  EXPECT_EQ(view->MediaPlayer()->GetPlayState(), PlayState::kPlaying);
  EXPECT_GE(view->MediaPlayer()->GetCurrentPosition(), 1.0);
  EXPECT_LT(view->MediaPlayer()->GetCurrentPosition(), 3.0);
  EXPECT_EQ(CurrentColourPixels(0), 0);
  EXPECT_GT(CurrentColourPixels(1), 10);
  EXPECT_EQ(CurrentColourPixels(2), 0);
  const QImage titleOfB = Block(strip);
  EXPECT_NE(titleOfB, titleOfA);
  EXPECT_NE(titleOfB, atlas.copy(strip).convertToFormat(titleOfB.format())) << "no title drawn";

  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetCurrentPosition() >= 2.5; }));
  Press(ID_BTN_STOP);
  QApplication::processEvents();

  // Heard: the first file, then the sweep from its start on, and nothing of the third.
  const tm::Audio heard = out.Read(kRate);
  const std::vector<float> left = heard.Channel(0);
  auto piece = [](const tm::Audio& audio, double at) {
    const std::vector<float> whole = audio.Channel(0);
    const size_t from = static_cast<size_t>(at * kRate);
    return std::vector<float>(whole.begin() + static_cast<std::ptrdiff_t>(from),
                              whole.begin() + static_cast<std::ptrdiff_t>(from + kRate / 20));
  };
  const tm::Match aHeard = tm::FindOffset(left, piece(aTone, 0.1));
  const tm::Match bStart = tm::FindOffset(left, piece(bSweep, 0.05));
  const tm::Match bLater = tm::FindOffset(left, piece(bSweep, 2.0));
  EXPECT_GT(aHeard.correlation, 0.99);
  EXPECT_GT(bStart.correlation, 0.99);
  EXPECT_GT(bLater.correlation, 0.99);
  EXPECT_LT(aHeard.offset, bStart.offset);
  EXPECT_NEAR(static_cast<double>(bLater.offset - bStart.offset), 1.95 * kRate, 2);
  EXPECT_LT(tm::FindOffset(left, piece(cTone, 1.0)).correlation, 0.5);
}

// Another player's list through the real Load dialog: its relative entries and #EXTINF lines
// read, each file measured as Load measures; then saved in another format by the name typed,
// and loaded back as the same list.
TEST_F(PlaylistProgram, AListOfAnotherPlayerLoadsAndSavesInTheFormatOfItsName) {
  tm::QuietFfmpegLog();
  std::filesystem::create_directories(dir.File("music"));
  const std::string a = dir.File("music/a.wav"), b = dir.File("music/b.flac");
  tm::WriteAudio(a, tm::Sine(440, 0.5, 1.0, kRate, 2), tm::AudioFormat::kWavS16);
  tm::WriteAudio(b, tm::Sine(660, 0.5, 2.0, kRate, 2), tm::AudioFormat::kFlac);
  { std::ofstream(dir.File("peer.m3u"), std::ios::binary) << "#EXTM3U\n#EXTINF:1,A\nmusic/a.wav\n#EXTINF:2,B\nmusic/b.flac\n"; }
  DialogHand hand;
  hand.Answer(QStringLiteral("peer.m3u"));
  Press(ID_BTN_PL_LOAD);
  ASSERT_EQ(view->PlaylistModel().ItemCount(), 2);
  EXPECT_EQ(view->PlaylistModel().ItemAt(0).path, a);
  EXPECT_EQ(view->PlaylistModel().ItemAt(1).path, b);
  EXPECT_NEAR(view->PlaylistModel().ItemAt(1).duration, 2.0, 0.01);

  hand.Answer(QStringLiteral("copy.xspf"));
  Press(ID_BTN_PL_SAVE);
  const std::string saved = ReadBytes(dir.File("copy.xspf"));
  EXPECT_NE(saved.find("<location>" + FileUrl(a) + "</location>"), std::string::npos) << saved;
  Press(ID_BTN_PL_CLEAR);
  hand.Answer(QStringLiteral("copy.xspf"));
  Press(ID_BTN_PL_LOAD);
  ASSERT_EQ(view->PlaylistModel().ItemCount(), 2);
  EXPECT_EQ(view->PlaylistModel().ItemAt(0).path, a);
  EXPECT_EQ(view->PlaylistModel().ItemAt(1).path, b);
  EXPECT_TRUE(hand.stuck.empty()) << hand.stuck.join(QLatin1Char('|')).toStdString();
}

// Closed and started again, the program shows the same list, its current item paused where it
// was; a file gone meanwhile is skipped. Files given at the start, or Keep_List=0, win.
TEST_F(PlaylistProgram, AClosedAndReopenedProgramShowsTheSameListPausedWhereItWas) {
  tm::QuietFfmpegLog();
  const std::string a = dir.File("a.wav"), b = dir.File("b.wav"), gone = dir.File("gone.wav");
  tm::WriteAudio(a, tm::Sine(440, 0.5, 2.0, kRate, 2), tm::AudioFormat::kWavS16);
  tm::WriteAudio(gone, tm::Sine(550, 0.5, 2.0, kRate, 2), tm::AudioFormat::kWavS16);
  tm::WriteAudio(b, tm::Sine(660, 0.5, 20.0, kRate, 2), tm::AudioFormat::kWavS16);
  DialogHand hand;
  hand.Pick({QStringLiteral("a.wav"), QStringLiteral("gone.wav"), QStringLiteral("b.wav")});
  Press(ID_BTN_PL_ADD);
  ASSERT_EQ(view->PlaylistModel().ItemCount(), 3);
  QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(50, 165 + 24 + 6));  // the third row: b
  ASSERT_EQ(view->PlaylistModel().currentIndex, 2);
  ASSERT_TRUE(RunUntil([&] { return view->MediaPlayer()->GetCurrentPosition() > 1.0; }));
  Press(ID_BTN_PAUSE);
  ASSERT_EQ(view->MediaPlayer()->GetPlayState(), PlayState::kPaused);
  const double at = view->MediaPlayer()->GetCurrentPosition();
  std::filesystem::remove(gone);
  auto close = [](CPelorixApp& running) {
    QPointer<CMainFrame> frame = running.Frame();
    frame->close();
    return RunUntil([&] { return frame.isNull(); });
  };
  ASSERT_TRUE(close(app));

  CPelorixApp again;
  ASSERT_TRUE(again.InitInstance({}));
  ASSERT_TRUE(RunUntil([&] { return !again.View()->Measuring(); }));
  const Playlist& list = again.View()->PlaylistModel();
  ASSERT_EQ(list.ItemCount(), 2);
  EXPECT_EQ(list.ItemAt(0).path, a);
  EXPECT_EQ(list.ItemAt(1).path, b);
  EXPECT_EQ(list.currentIndex, 1);
  CMediaPlayer2* player = again.View()->MediaPlayer();
  EXPECT_EQ(player->GetPlayState(), PlayState::kPaused);
  EXPECT_NEAR(player->GetCurrentPosition(), at, 0.1);
  // Play goes on from there.
  QTest::mouseClick(again.View()->FaceButton(ID_BTN_PLAY), Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_TRUE(RunUntil([&] { return player->GetCurrentPosition() > at + 0.3; }));
  EXPECT_LT(player->GetCurrentPosition(), at + 5.0);
  ASSERT_TRUE(close(again));

  CPelorixApp withFiles;  // files named at the start are the list
  CPelorixApp::Options options;
  options.arguments = {a};
  options.enqueue = true;
  ASSERT_TRUE(withFiles.InitInstance(options));
  ASSERT_TRUE(RunUntil([&] { return !withFiles.View()->Measuring(); }));
  EXPECT_EQ(withFiles.View()->PlaylistModel().ItemCount(), 1);
  ASSERT_TRUE(close(withFiles));

  const std::string ini = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() + "/quimbo/quimbo.ini";
  std::string settings = ReadBytes(ini);
  const size_t section = settings.find("[Settings]");
  ASSERT_NE(section, std::string::npos);
  settings.insert(section + 10, "\nKeep_List=0");
  { std::ofstream(ini, std::ios::binary) << settings; }
  CPelorixApp notKept;
  ASSERT_TRUE(notKept.InitInstance({}));
  EXPECT_FALSE(notKept.View()->Measuring());
  EXPECT_EQ(notKept.View()->PlaylistModel().ItemCount(), 0);
}

// An album of two files with its cue sheet, loaded through the Load dialog: one row per track,
// named by the sheet, each playing its own part of its file, one after the other with no gap.
TEST_F(PlaylistProgram, AnAlbumCueOfTwoFilesPlaysItsTracksWithTheirNames) {
  tm::QuietFfmpegLog();
  // Sweeps, whose pieces each sit at one place only of what is heard.
  const tm::Audio first = tm::Chirp(200, 800, 0.5, 2.0, kRate, 2);
  const tm::Audio second = tm::Chirp(900, 1500, 0.5, 2.0, kRate, 2);
  const tm::Audio third = tm::Chirp(1600, 2400, 0.5, 1.0, kRate, 2);
  tm::WriteAudio(dir.File("side a.wav"), tm::Concat(first, second), tm::AudioFormat::kWavS16);
  tm::WriteAudio(dir.File("side b.flac"), third, tm::AudioFormat::kFlac);
  {
    std::ofstream(dir.File("album.cue"), std::ios::binary)
        << "PERFORMER \"The Band\"\r\nTITLE \"The Album\"\r\nFILE \"side a.wav\" WAVE\r\n"
           "  TRACK 01 AUDIO\r\n    TITLE \"First\"\r\n    INDEX 01 00:00:00\r\n"
           "  TRACK 02 AUDIO\r\n    TITLE \"Second\"\r\n    PERFORMER \"Guest\"\r\n    INDEX 01 00:02:00\r\n"
           "FILE \"side b.flac\" WAVE\r\n  TRACK 03 AUDIO\r\n    TITLE \"Third\"\r\n    INDEX 01 00:00:00\r\n";
  }
  DialogHand hand;
  hand.Answer(QStringLiteral("album.cue"));
  Press(ID_BTN_PL_LOAD);
  const Playlist& list = view->PlaylistModel();
  ASSERT_EQ(list.ItemCount(), 3);
  const char* names[] = {"The Band \xe2\x80\x93 First", "Guest \xe2\x80\x93 Second", "The Band \xe2\x80\x93 Third"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.ItemAt(i).path, dir.File("album.cue") + "#" + std::to_string(i + 1));
    EXPECT_EQ(ShownName(list.ItemAt(i)), names[i]);
    EXPECT_NEAR(list.ItemAt(i).duration, i < 2 ? 2.0 : 1.0, 0.01);
  }

  Press(ID_BTN_PLAY);
  CMediaPlayer2* player = view->MediaPlayer();
  // The second track counts its own time and length, not the file's.
  ASSERT_TRUE(RunUntil([&] { return list.currentIndex == 1 && player->GetCurrentPosition() > 0.5; }));
  EXPECT_NEAR(player->GetDuration(), 2.0, 0.01);
  EXPECT_LT(player->GetCurrentPosition(), 2.0);
  ASSERT_TRUE(RunUntil([&] { return list.currentIndex == 2 && player->GetCurrentPosition() > 0.5; }));
  ASSERT_TRUE(RunUntil([&] { return player->GetPlayState() == PlayState::kStopped; }));

  // Heard: each track's sound in the list's order, the second from its start, none twice.
  const std::vector<float> left = out.Read(kRate).Channel(0);
  auto piece = [](const tm::Audio& audio, double at) {
    const std::vector<float> whole = audio.Channel(0);
    const auto from = static_cast<std::ptrdiff_t>(at * kRate);
    return std::vector<float>(whole.begin() + from, whole.begin() + from + kRate / 20);
  };
  const tm::Match a = tm::FindOffset(left, piece(first, 1.0));
  const tm::Match bStart = tm::FindOffset(left, piece(second, 0.01));
  const tm::Match bEnd = tm::FindOffset(left, piece(second, 1.9));
  const tm::Match c = tm::FindOffset(left, piece(third, 0.5));
  for (const tm::Match& m : {a, bStart, bEnd, c}) EXPECT_GT(m.correlation, 0.99);
  // Track after track with no gap: within the album's file and from one file to the next.
  EXPECT_NEAR(static_cast<double>(bStart.offset - a.offset), 1.01 * kRate, 2);
  EXPECT_NEAR(static_cast<double>(bEnd.offset - bStart.offset), 1.89 * kRate, 2);
  EXPECT_NEAR(static_cast<double>(c.offset - bEnd.offset), 0.6 * kRate, 2);
  EXPECT_TRUE(hand.stuck.empty()) << hand.stuck.join(QLatin1Char('|')).toStdString();
}

// Saved while its worker is held at the 10th of 30 files: the saved list has all 30, in order,
// as the list kept at close does; what is still being measured is part of the user's list.
TEST_F(PlaylistProgram, AListSavedWhileItIsMeasuredHoldsEveryFile) {
  QPointer<CMainFrame> first = app.Frame();
  first->close();
  ASSERT_TRUE(RunUntil([&] { return first.isNull(); }));
  const std::string tone = dir.File("tone.wav");
  tm::WriteAudio(tone, tm::Sine(440, 0.3, 1.0, 8000, 1), tm::AudioFormat::kWavS16);
  std::vector<std::string> files;
  std::string expected;
  for (int i = 0; i < 30; ++i) {
    std::string name = std::to_string(100 + i);
    name += ".wav";
    files.push_back(dir.File(name));
    std::filesystem::copy_file(tone, files.back());
    expected += files.back() + '\0';
  }
  MeasuringGate gate;
  CPelorixApp::Options options;
  options.arguments = files;
  options.enqueue = true;
  options.beforeMeasuring = gate.HoldAt(files[9]);
  CPelorixApp saving;
  MeasuringGate::ReleaseAtEnd releaseAtEnd{gate};  // before `saving` goes, which waits for its worker
  ASSERT_TRUE(saving.InitInstance(options));
  view = saving.View();
  ASSERT_TRUE(RunUntil([&] { return gate.Held() && view->PlaylistModel().ItemCount() == 9; }));
  DialogHand hand;
  for (const char* name : {"whole.pla", "other.m3u"}) {  // no shared start for the name completer
    hand.Answer(QString::fromLatin1(name));
    QTest::mouseClick(view->FaceButton(ID_BTN_PL_SAVE), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(RunUntil([&] { return std::filesystem::exists(dir.File(name)); })) << name;
  }
  EXPECT_TRUE(view->Measuring());
  EXPECT_EQ(ReadBytes(dir.File("whole.pla")), expected);
  std::istringstream m3u(ReadBytes(dir.File("other.m3u")));
  std::vector<std::string> entries;
  for (std::string line; std::getline(m3u, line);) {
    if (!line.empty() && line.front() != '#') entries.push_back(line);
  }
  EXPECT_EQ(entries, files);
  EXPECT_TRUE(hand.stuck.empty()) << hand.stuck.join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace quimbo
