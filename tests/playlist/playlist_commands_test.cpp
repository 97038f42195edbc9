/*
 * Runs the playlist commands against fakes: a command takes its answer from a queued dialog,
 * measures the chosen files through a probe that looks up made-up durations, and the test then
 * reads the list, the fake player and the recorded errors. Each test builds its own CommandRig and
 * must register durations and queue dialog answers before calling the command, since a path with
 * no registered duration measures 0 and an empty queue counts as a cancelled dialog. Tests that
 * need real list files on disk use the LoadSave fixture and its temporary folder. The later tests
 * cover which sound the player names while the list changes under it, and lists in other formats.
 */
#include "playlist/playlist_commands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "platform/base/bounded_read.h"
#include "platform/base/log.h"
#include "playlist/list_formats.h"
#include "playlist/pla_file.h"
#include "player_fakes.h"

namespace quimbo {
namespace {

using testing::PlayerRig;
using namespace std::string_literals;

// Answers each dialog from a queue of chosen paths (an empty queue or nullopt: cancelled).
class FakeDialogs : public PlaylistDialogs {
 public:
  // An answer is removed when it is given, so one left in its queue after a command shows that the
  // dialog was not asked.
  std::deque<std::optional<std::string>> open, load, save;
  // One element is the whole answer of one dialog, so several files chosen together go into a
  // single inner vector.
  std::deque<std::vector<std::string>> add;
  // Failures in the order they came, each as path, " read " or " write ", and the error number, so
  // that one string comparison checks all three.
  std::vector<std::string> errors;

  std::optional<std::string> OpenMediaFile() override { return Take(open); }
  std::vector<std::string> AddFiles() override {
    if (add.empty()) return {};
    auto v = add.front();
    add.pop_front();
    return v;
  }
  std::optional<std::string> LoadPlaylistFile() override { return Take(load); }
  std::optional<std::string> SavePlaylistFile() override { return Take(save); }
  void FileError(const std::string& path, int error, bool writing) override {
    errors.push_back(path + (writing ? " write " : " read ") + std::to_string(error));
  }
  // Cancelled once this many are done (-1: never).
  int cancelAfter = -1;
  // Ignores the total and compares only the number done. With cancelAfter = 2 the reports for 0
  // and 1 pass and the one for 2 calls cancel, from inside the report itself.
  void MeasuringProgress(int done, int, const std::function<void()>& cancel) override {
    if (cancelAfter >= 0 && done >= cancelAfter) cancel();
  }
  // Counted rather than flagged, so a test can tell one closing call from two.
  void MeasuringDone() override { ++measuringsDone; }
  int measuringsDone = 0;

 private:
  // An empty queue and a queued nullopt give the same result, so a test that wants a cancelled
  // dialog can simply queue nothing.
  static std::optional<std::string> Take(std::deque<std::optional<std::string>>& q) {
    if (q.empty()) return std::nullopt;
    auto v = q.front();
    q.pop_front();
    return v;
  }
};

// Adds the commands and their collaborators to the player rig. The order of members matters:
// commands is built from player, dialogs and displayRefresh, so it has to stay below them.
struct CommandRig : PlayerRig {
  FakeDialogs dialogs;
  bool displayRefresh = false;
  // Every path the probe was asked for, in order and with repeats, including those that measured
  // 0. Tests use it to show that a file was never measured at all.
  std::vector<std::string> probed;
  // The probe notes the path before looking it up, and answers 0.0 for an unregistered one. It
  // captures this, so a rig must stay where it was built and not be copied.
  TransportItemPlayer player{context, transport, [this](const std::string& p) {
                               probed.push_back(p);
                               const auto it = media.files.find(p);
                               return it == media.files.end() ? 0.0 : it->second.duration;
                             }};
  PlaylistCommands commands{playlist, player, dialogs, displayRefresh};
  // Gives each path a duration in the fake media. It adds to what is registered already, and a
  // path given again takes the new duration.
  void Files(const std::vector<std::pair<std::string, double>>& files) {
    for (const auto& [p, d] : files) media.files[p] = {d, 0};
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (const PlayItem& i : playlist) out.push_back(i.path);
    return out;
  }
};

// Of the five chosen files, 2.mp3 is registered with 0 and 4.txt not at all, so three join the
// three present, in the order chosen.
TEST(PlaylistCommands, AddKeepsTheDialogsOrderAndSkipsWhatMeasuresZero) {
  CommandRig rig;
  rig.Files({{"/m/1.mp3", 10}, {"/m/2.mp3", 0}, {"/m/3.ogg", 20}, {"/m/5.wav", 5}});
  rig.Add({"x.mp3", "y.mp3", "z.mp3"});
  // Current, picked and top rows are all set away from 0, so an add that reset any of them would
  // be noticed.
  rig.playlist.currentIndex = 2;
  rig.playlist.selectedIndex = 1;
  rig.playlist.topIndex = 1;
  rig.dialogs.add = {{"/m/1.mp3", "/m/2.mp3", "/m/3.ogg", "/m/4.txt", "/m/5.wav"}};
  rig.commands.AddToPlaylist();
  EXPECT_EQ(rig.Paths(), (std::vector<std::string>{"x.mp3", "y.mp3", "z.mp3", "/m/1.mp3", "/m/3.ogg", "/m/5.wav"}));
  EXPECT_EQ(rig.playlist.currentIndex, 2);
  EXPECT_EQ(rig.playlist.selectedIndex, 1);
  EXPECT_EQ(rig.playlist.topIndex, 1);
  // Cancelled: nothing.
  rig.commands.AddToPlaylist();
  // The only queued answer was used up by the first call, so the second gets an empty choice and
  // the count stays at 3 + 3 = 6.
  EXPECT_EQ(rig.playlist.ItemCount(), 6);
}

// Cancelling comes once two files are done: both stay in the list, the third is never probed, and
// the end of measuring is still reported, exactly once.
TEST(PlaylistCommands, CancellingTheMeasuringKeepsWhatWasAdded) {
  CommandRig rig;
  rig.Files({{"/m/1.mp3", 10}, {"/m/2.mp3", 20}, {"/m/3.mp3", 30}});
  rig.dialogs.add = {{"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"}};
  rig.dialogs.cancelAfter = 2;
  rig.commands.AddToPlaylist();
  EXPECT_EQ(rig.Paths(), (std::vector<std::string>{"/m/1.mp3", "/m/2.mp3"}));
  EXPECT_EQ(rig.probed.size(), 2u);
  EXPECT_EQ(rig.dialogs.measuringsDone, 1);
}

TEST(PlaylistCommands, Remove) {
  struct Case { int selected, current, top, wantCurrent, wantTop; };
  // Removing row 2 of seven while row 5 is current moves the current index to 4, because the same
  // item now sits one row higher; the top row 1 lies above the removal and stays. Removing row 0
  // while it is current leaves index 0, which now means the old row 1.
  const Case cases[] = {{2, 5, 1, 4, 1}, {0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    CommandRig rig;
    rig.Add({"0.mp3", "1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3", "6.mp3"});
    rig.playlist.selectedIndex = c.selected;
    rig.playlist.currentIndex = c.current;
    rig.playlist.topIndex = c.top;
    rig.commands.RemoveFromPlaylist();
    EXPECT_EQ(rig.playlist.currentIndex, c.wantCurrent);
    EXPECT_EQ(rig.playlist.topIndex, c.wantTop);
    EXPECT_EQ(rig.playlist.ItemCount(), 6);
    // Covers removal of the current row as well, in the second case: only the list changes, and
    // the player receives no call.
    EXPECT_TRUE(rig.log.empty()) << "playback is not touched";
  }
}

TEST(PlaylistCommands, ClearThenAddLeavesTheRestartSet) {
  CommandRig rig;
  rig.Add({"a.mp3", "b.mp3"});
  rig.Files({{"/m/n.mp3", 3}});
  rig.commands.ClearPlaylist();
  rig.dialogs.add = {{"/m/n.mp3"}};
  rig.commands.AddToPlaylist();
  EXPECT_TRUE(rig.playlist.restartFromFirst);
  // Clearing remembers the item that was current, here row 0, even though nothing was started in
  // this test.
  EXPECT_EQ(rig.playlist.detachedItem.path, "a.mp3");
  EXPECT_EQ(rig.Paths(), (std::vector<std::string>{"/m/n.mp3"}));
}

TEST(PlaylistCommands, OpenReplacesTheListAndPlays) {
  // An empty list, a single item and a longer list with its last row current: the index has to
  // come back to 0 from each of them.
  for (int before : {0, 1, 7}) {
    CommandRig rig;
    for (int i = 0; i < before; ++i) rig.Add({"old" + std::to_string(i) + ".mp3"});
    rig.playlist.currentIndex = before ? before - 1 : 0;
    // Set beforehand so that the check below proves the command clears it, and not just that it
    // was never set.
    rig.playlist.restartFromFirst = true;
    rig.Files({{"/m/new.flac", 42}});
    rig.dialogs.open = {"/m/new.flac"};
    rig.commands.OpenMediaFile();
    EXPECT_EQ(rig.Paths(), (std::vector<std::string>{"/m/new.flac"}));
    EXPECT_EQ(rig.playlist.ItemAt(0).duration, 42);
    EXPECT_EQ(rig.playlist.currentIndex, 0);
    EXPECT_EQ(rig.media.loaded, "/m/new.flac");
    EXPECT_EQ(rig.media.playState, PlayState::kPlaying);
    EXPECT_FALSE(rig.playlist.restartFromFirst);
    EXPECT_TRUE(rig.displayRefresh);
  }
}

// No answer is queued, so the dialog counts as cancelled. The list keeps its item, yet the restart
// mark is dropped and the window for the loaded movie is shown.
TEST(PlaylistCommands, ACancelledOpenStillClearsTheRestartAndSyncsThePicture) {
  CommandRig rig;
  rig.Add({"movie.mkv"});
  // A width above 0 marks the fake file as having a picture, which is what the window check below
  // depends on.
  rig.media.files["movie.mkv"].width = 320;
  rig.media.SetFileName("movie.mkv");
  rig.playlist.restartFromFirst = true;
  rig.commands.OpenMediaFile();
  EXPECT_FALSE(rig.playlist.restartFromFirst);
  EXPECT_TRUE(rig.media.windowShown);
  EXPECT_TRUE(rig.displayRefresh);
  EXPECT_EQ(rig.playlist.ItemCount(), 1);
}

TEST(PlaylistCommands, OpenOfATrackPlaysItOnTheCdDevice) {
  CommandRig rig;
  // A track's length is a packed number, not seconds: the low byte holds minutes and the next one
  // seconds, so 0x0A0203 is 3 minutes 2 seconds. The list stores that number unchanged as the
  // duration.
  rig.cd.trackLengths[5] = 0x0A0203;
  rig.dialogs.open = {"/media/cd/Track05.cda"};
  rig.commands.OpenMediaFile();
  EXPECT_TRUE(rig.state.cdMode);
  EXPECT_EQ(rig.playlist.ItemAt(0).duration, double(0x0A0203));
  EXPECT_EQ(rig.cd.mode, kMciModePlay);
  EXPECT_TRUE(rig.state.videoHidden);
}

// Gives each test an empty folder that is removed afterwards. The process id in its name keeps
// test processes running side by side out of each other's files.
class LoadSave : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("quimbo-cmd-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Writes the bytes exactly as given, NULs included, and returns the full path. The stream is a
  // temporary, closed at the end of its statement, so the file is complete on return. A subfolder
  // in the name has to exist already.
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string p = (dir / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::filesystem::path dir;
};

TEST_F(LoadSave, LoadListsOnlyWhatMeasuresAndKeepsTheRestart) {
  CommandRig rig;
  rig.cd.drivePresent = false;  // no disc: CD entries measure 0
  rig.Files({{"/m/a.mp3", 10}, {"/m/b.mp3", 20}});
  rig.Add({"old.mp3", "old2.mp3"});
  rig.playlist.currentIndex = 1;
  rig.playlist.restartFromFirst = true;
  // The s suffix keeps the embedded NULs, which would otherwise end the string after the first
  // entry. Of the entries, a.mp3 and b.mp3 measure; the CD track, the empty entry and missing.mp3
  // do not, and tail has no closing NUL.
  rig.dialogs.load = {File("list.pla", "/m/a.mp3\0Track02.cda\0\0/m/missing.mp3\0/m/b.mp3\0/m/tail"s)};
  rig.commands.LoadPlaylistFile();
  EXPECT_EQ(rig.Paths(), (std::vector<std::string>{"/m/a.mp3", "/m/b.mp3"}));
  EXPECT_EQ(rig.playlist.currentIndex, 0);
  // Unlike opening a media file, loading a list leaves this mark as it was.
  EXPECT_TRUE(rig.playlist.restartFromFirst);
  EXPECT_TRUE(rig.dialogs.errors.empty());
  EXPECT_EQ(std::count(rig.probed.begin(), rig.probed.end(), "/m/tail"), 0) << "the unfinished entry is dropped";
  // An empty file empties the list.
  rig.dialogs.load = {File("empty.pla", "")};
  rig.commands.LoadPlaylistFile();
  EXPECT_EQ(rig.playlist.ItemCount(), 0);
}

TEST_F(LoadSave, ALoadThatCannotOpenItsFileSaysSoAndLeavesTheListEmpty) {
  CommandRig rig;
  rig.Add({"old.mp3"});
  const std::string missing = (dir / "missing.pla").string();
  rig.dialogs.load = {missing};
  rig.commands.LoadPlaylistFile();
  // The old list is gone although the load failed: a load that cannot open its file does not bring
  // the former items back.
  EXPECT_EQ(rig.playlist.ItemCount(), 0);
  EXPECT_EQ(rig.dialogs.errors, (std::vector<std::string>{missing + " read " + std::to_string(ENOENT)}));
}

// A list that is a FIFO would block the open for ever, one that is /dev/zero would be read without
// end: each is refused at once with one message, as is a file too large to be a list.
TEST_F(LoadSave, AListThatIsNoFileOrIsHugeIsRefusedAtOnce) {
  const std::string fifo = (dir / "fifo.pla").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = (dir / "zero.pla").string();
  // A link to the device, so the refusal has to depend on what the path leads to and not on the
  // name in the folder.
  std::filesystem::create_symlink("/dev/zero", zero);
  const std::string huge = (dir / "huge.pla").string();
  // A registered path on purpose: the grown file reads as NULs after it, which would complete the
  // entry, so the empty list below shows that the contents were not used.
  std::ofstream(huge) << "/m/a.mp3";
  // One byte over the limit, the smallest size that has to be refused.
  std::filesystem::resize_file(huge, kPlaylistMaxBytes + 1);  // sparse: no disk is used
  for (const auto& [path, error] : {std::pair{fifo, files::kNotRegularFile}, std::pair{zero, files::kNotRegularFile},
                                    std::pair{huge, EFBIG}}) {
    SCOPED_TRACE(path);
    CommandRig rig;
    rig.Files({{"/m/a.mp3", 10}});
    rig.dialogs.load = {path};
    rig.commands.LoadPlaylistFile();
    EXPECT_EQ(rig.playlist.ItemCount(), 0);
    EXPECT_EQ(rig.dialogs.errors, (std::vector<std::string>{path + " read " + std::to_string(error)}));
  }
}

TEST_F(LoadSave, SaveThenLoadGivesTheSameList) {
  CommandRig rig;
  // The byte E9 followed by a dot is not valid UTF-8. Paths are plain bytes here, and any
  // conversion on the way out or in would change this one.
  const std::string odd = "/m/caf\xe9.mp3";
  rig.Files({{"/m/a.mp3", 10}, {odd, 20}});
  rig.Add({"/m/a.mp3", odd});
  const std::string target = (dir / "saved.pla").string();
  rig.dialogs.save = {target};
  rig.commands.SavePlaylistFile();
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(target, bytes), 0);
  // Each path is followed by one NUL, the last one too. The NUL is built as a string of length 1
  // because a "\0" literal would append nothing.
  EXPECT_EQ(bytes, "/m/a.mp3" + std::string(1, '\0') + odd + std::string(1, '\0'));
  rig.commands.ClearPlaylist();
  rig.dialogs.load = {target};
  rig.commands.LoadPlaylistFile();
  EXPECT_EQ(rig.Paths(), (std::vector<std::string>{"/m/a.mp3", odd}));
  // An empty list is not saved: no dialog is asked.
  rig.commands.ClearPlaylist();
  rig.dialogs.save = {target};
  rig.commands.SavePlaylistFile();
  // The queued answer is still there, which shows that the command returned before asking for a
  // file name.
  EXPECT_EQ(rig.dialogs.save.size(), 1u);
  // A save that fails says so and names the file.
  rig.Add({"/m/a.mp3"});
  const std::string bad = (dir / "no" / "such" / "x.pla").string();
  rig.dialogs.save = {bad};
  rig.commands.SavePlaylistFile();
  EXPECT_EQ(rig.dialogs.errors, (std::vector<std::string>{bad + " write " + std::to_string(ENOENT)}));
}

TEST(PlaylistCommands, MeasuringATrackOpensTheDeviceAndClosesItUnlessACdTrackIsCurrent) {
  CommandRig rig;
  rig.cd.trackLengths[3] = 0x000504;
  // The track number comes from the file name, with or without a folder in front: this Windows
  // path and the bare name below both mean track 3.
  EXPECT_EQ(rig.commands.MeasureDuration("D:\\Track03.cda"), double(0x000504));
  // Id 0 means that no device is open, so the one opened for measuring was closed again.
  EXPECT_EQ(rig.cd.DeviceId(), 0u);
  rig.state.cdMode = true;
  EXPECT_EQ(rig.commands.MeasureDuration("Track03.cda"), double(0x000504));
  // With a CD track current the device stays open after measuring, since closing it would take it
  // away from playback.
  EXPECT_NE(rig.cd.DeviceId(), 0u);
  // Track 9 has no length in the fake, and measures 0 like any file that cannot be played.
  EXPECT_EQ(rig.commands.MeasureDuration("Track09.cda"), 0.0);
}

}  // namespace
}  // namespace quimbo

namespace quimbo {
namespace {

TEST_F(LoadSave, DroppedFilesFoldersAndPlaylists) {
  CommandRig rig;
  namespace fs = std::filesystem;
  fs::create_directories(dir / "album" / "inner");
  for (const char* name : {"b.mp3", "a.mp3", "cover.jpg", "inner/deep.mp3"}) File(std::string("album/") + name, "x");
  const std::string album = (dir / "album").string();
  // deep.mp3 has a duration, so its absence from the list can only mean that subfolders are not
  // searched.
  rig.Files({{album + "/a.mp3", 1}, {album + "/b.mp3", 2}, {album + "/inner/deep.mp3", 3}, {"/m/single.ogg", 4}});
  rig.commands.AddDropped({"/m/single.ogg", album});
  // Dropped items keep their order, while the files of a folder come sorted by name: b.mp3 was
  // created first but follows a.mp3.
  EXPECT_EQ(rig.Paths(), (std::vector<std::string>{"/m/single.ogg", album + "/a.mp3", album + "/b.mp3"}));
  // A dropped playlist replaces the list, as Load does.
  const std::string pla = File("LIST.PLA", album + "/b.mp3" + std::string(1, '\0'));
  // The upper-case extension is still recognised as a playlist.
  rig.commands.AddDropped({pla});
  EXPECT_EQ(rig.Paths(), (std::vector<std::string>{album + "/b.mp3"}));
}

// The face names what is heard: a sound that plays or pauses on while the list changes under it
// is the detached item (no row marked) until an item starts or the player stops; with nothing
// held the face follows the list at once.
TEST_F(LoadSave, WhatTheFaceNamesIsTheSoundTheListChangedUnder) {
  enum class Held { kPlaying, kPaused, kStopped };
  enum class Edit { kClearThenAdd, kRemoveCurrent, kRemoveOther, kLoad, kDropList, kOpen };
  struct Case {
    const char* name;
    Edit edit;
    Held held;
    const char* shown;  // CurrentItem's path after the edit
    // The row marked as playing, or -1 when the sound heard is no longer an item of the list.
    int playingRow;
    const char* afterStop;  // and after Stop (nullptr: as `shown`)
  };
  // For example, removing b.mp3 from a, b, c while it plays keeps b.mp3 on the face with no row
  // marked, and Stop then hands the face to a.mp3, the first item. Removing c.mp3 instead leaves
  // b.mp3 in row 1, still marked.
  const Case cases[] = {
      {"clear, playing", Edit::kClearThenAdd, Held::kPlaying, "b.mp3", -1, "/m/n.mp3"},
      {"clear, paused", Edit::kClearThenAdd, Held::kPaused, "b.mp3", -1, "/m/n.mp3"},
      {"clear, stopped", Edit::kClearThenAdd, Held::kStopped, "/m/n.mp3", 0, nullptr},
      {"remove current, playing", Edit::kRemoveCurrent, Held::kPlaying, "b.mp3", -1, "a.mp3"},
      {"remove current, paused", Edit::kRemoveCurrent, Held::kPaused, "b.mp3", -1, "a.mp3"},
      {"remove current, stopped", Edit::kRemoveCurrent, Held::kStopped, "a.mp3", 0, nullptr},
      {"remove another, playing", Edit::kRemoveOther, Held::kPlaying, "b.mp3", 1, nullptr},
      {"load, playing", Edit::kLoad, Held::kPlaying, "b.mp3", -1, "/m/x.mp3"},
      {"load, paused", Edit::kLoad, Held::kPaused, "b.mp3", -1, "/m/x.mp3"},
      {"load, stopped", Edit::kLoad, Held::kStopped, "/m/x.mp3", 0, nullptr},
      {"dropped list, playing", Edit::kDropList, Held::kPlaying, "b.mp3", -1, "/m/x.mp3"},
      {"dropped list, paused", Edit::kDropList, Held::kPaused, "b.mp3", -1, "/m/x.mp3"},
      {"open, playing", Edit::kOpen, Held::kPlaying, "/m/n.mp3", 0, nullptr},
  };
  const std::string list = File("list.pla", "/m/x.mp3\0/m/y.mp3\0"s);
  for (const Case& c : cases) {
    CommandRig rig;
    rig.Add({"a.mp3", "b.mp3", "c.mp3"});
    rig.Files({{"/m/n.mp3", 3}, {"/m/x.mp3", 4}, {"/m/y.mp3", 5}});
    // Makes b.mp3 both current and picked. The case that removes the current item relies on this,
    // because removal acts on the picked row.
    rig.playlist.PickAndMakeCurrent(1);
    rig.transport.StartItem(Transport::StartVariant::kPick);
    if (c.held == Held::kPaused) rig.transport.Pause();
    if (c.held == Held::kStopped) rig.transport.Stop();
    switch (c.edit) {
      case Edit::kClearThenAdd:
        rig.commands.ClearPlaylist();
        rig.commands.AddDropped({"/m/n.mp3"});
        break;
      case Edit::kRemoveCurrent: rig.commands.RemoveFromPlaylist(); break;
      case Edit::kRemoveOther:
        // Moves only the pick to c.mp3; b.mp3 stays current and playing.
        rig.playlist.SelectRow(2);
        rig.commands.RemoveFromPlaylist();
        break;
      case Edit::kLoad:
        rig.dialogs.load = {list};
        rig.commands.LoadPlaylistFile();
        break;
      case Edit::kDropList: rig.commands.AddDropped({list}); break;
      case Edit::kOpen:
        rig.dialogs.open = {"/m/n.mp3"};
        rig.commands.OpenMediaFile();
        break;
    }
    EXPECT_EQ(rig.playlist.CurrentItem().path, c.shown) << c.name;
    EXPECT_EQ(rig.playlist.PlayingRow(), c.playingRow) << c.name;
    if (c.playingRow < 0) {
      // Play while it plays keeps it; the end of it goes to the list's first item.
      EXPECT_TRUE(rig.playlist.restartFromFirst) << c.name;
    }
    // Runs in the stopped cases as well, where a second Stop must leave the face as it is.
    rig.transport.Stop();
    EXPECT_EQ(rig.playlist.CurrentItem().path, c.afterStop ? c.afterStop : c.shown) << c.name;
    // With nothing held the marked row is again simply the current index.
    EXPECT_EQ(rig.playlist.PlayingRow(), rig.playlist.currentIndex) << c.name;
  }
}

// An item that starts ends the detachment: the face names it and marks its row.
TEST(PlaylistCommands, AStartedItemEndsTheDetachment) {
  CommandRig rig;
  rig.Add({"a.mp3", "b.mp3"});
  rig.transport.StartItem(Transport::StartVariant::kPick);
  rig.commands.ClearPlaylist();
  rig.Add({"p.mp3", "q.mp3"});
  // The two new items do not take over the face, because a.mp3 is still the sound being heard.
  ASSERT_EQ(rig.playlist.CurrentItem().path, "a.mp3");
  rig.transport.Play();  // it plays on
  EXPECT_EQ(rig.playlist.CurrentItem().path, "a.mp3");
  // Next counts from the new list's current row 0, which was never played, and so reaches q.mp3 in
  // row 1.
  rig.transport.Next();
  EXPECT_EQ(rig.playlist.CurrentItem().path, "q.mp3");
  EXPECT_EQ(rig.playlist.PlayingRow(), 1);
  // The end of a detached sound goes to the list's first item.
  rig.commands.ClearPlaylist();
  rig.Add({"r.mp3"});
  // At this point q.mp3 is the detached sound; its end loads row 0 of the new list instead of
  // stepping on from a row that is gone.
  rig.transport.OnEndOfStream();
  EXPECT_EQ(rig.media.loaded, "r.mp3");
  EXPECT_EQ(rig.playlist.PlayingRow(), 0);
}

}  // namespace
}  // namespace quimbo

namespace quimbo {
namespace {

// Another player's list through Load and a drop: relative entries found beside the list, the
// entries that are no local file or are gone said once each and not measured.
TEST_F(LoadSave, ListsOfOtherPlayersLoadAndSaySkippedEntries) {
  std::vector<std::string> said;
  // Collects just the text of each line, leaving out its level and its source, so that skipped
  // entries can be counted and read.
  log::SetSink([&](log::Level, std::string_view, std::string_view line) { said.emplace_back(line); });
  std::filesystem::create_directories(dir / "music");
  const std::string a = File("music/a b.mp3", "x"), b = File("music/caf\xe9.ogg", "x");
  // Four entries: a relative path with a space, a file URL for a name that is not UTF-8, a web
  // address and a missing file. The first two load, the others give one line each.
  const std::string list = File("peer.m3u", "#EXTM3U\n#EXTINF:10,A\nmusic/a b.mp3\n#EXTINF:20,B\n" + FileUrl(b) +
                                                "\nhttp://radio.invalid/s\nmusic/gone.mp3\n");
  CommandRig rig;
  rig.Files({{a, 10}, {b, 20}});
  rig.dialogs.load = {list};
  rig.commands.LoadPlaylistFile();
  EXPECT_EQ(rig.Paths(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(rig.probed, (std::vector<std::string>{a, b})) << "a skipped entry is not measured";
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[0].find("http://radio.invalid/s: not a local file"), std::string::npos) << said[0];
  EXPECT_NE(said[1].find("gone.mp3: not a readable file"), std::string::npos) << said[1];
  // A dropped XSPF replaces the list too.
  const std::string xspf = File("peer.xspf", "<?xml version=\"1.0\"?><playlist><trackList><track><location>music/a%20b.mp3"
                                             "</location></track></trackList></playlist>");
  // The sheet's location is written with %20 for the space and relative to the list, so it must be
  // decoded and joined to the folder to match a.
  rig.commands.AddDropped({xspf});
  EXPECT_EQ(rig.Paths(), (std::vector<std::string>{a}));
  // A hundred thousand missing entries: what could be read (nothing), and a bounded number of lines.
  said.clear();
  std::string many;
  // Only ten different names, repeated. Skipped entries are counted one by one and not by name, so
  // the total stays 100000.
  for (int i = 0; i < 100000; ++i) many += "gone" + std::to_string(i % 10) + ".mp3\n";
  rig.dialogs.load = {File("many.m3u", many)};
  rig.commands.LoadPlaylistFile();
  EXPECT_EQ(rig.playlist.ItemCount(), 0);
  // The first kSkippedLinesShown entries get a line each, and a single closing line gives the
  // number of the rest.
  EXPECT_EQ(said.size(), kSkippedLinesShown + 1);
  EXPECT_NE(said.back().find(std::to_string(100000 - kSkippedLinesShown) + " more"), std::string::npos);
  log::SetSink({});
}

// Save writes the format its name asks for, and Load reads it back as the same list.
TEST_F(LoadSave, SaveInEachFormatThenLoadGivesTheSameList) {
  // These files really exist because lists of the other formats skip an entry that is no readable
  // file; a registered duration alone would not be enough.
  const std::string a = File("a.mp3", "x"), odd = File("caf\xe9.mp3", "x");
  for (const char* name : {"s.m3u", "s.m3u8", "s.pls", "s.xspf", "s.pla"}) {
    SCOPED_TRACE(name);
    CommandRig rig;
    rig.Files({{a, 10}, {odd, 20}});
    rig.Add({a, odd});
    const std::string target = (dir / name).string();
    rig.dialogs.save = {target};
    rig.commands.SavePlaylistFile();
    std::string bytes;
    ASSERT_EQ(ReadWholeFile(target, bytes), 0);
    // True on both sides only for s.pla: the other four names must give bytes that differ from the
    // player's own format, which shows that the extension picks the writer.
    EXPECT_EQ(bytes == SerializePlaylist(rig.playlist), std::string(name) == "s.pla");
    rig.commands.ClearPlaylist();
    rig.dialogs.load = {target};
    rig.commands.LoadPlaylistFile();
    EXPECT_EQ(rig.Paths(), (std::vector<std::string>{a, odd}));
  }
}

// The kept list comes back as a load fills a list; the current item is found again by its place.
TEST_F(LoadSave, TheKeptListComesBackWithoutWhatIsGone) {
  const std::string a = File("a.mp3", "x"), b = File("b.mp3", "x"), gone = (dir / "gone.mp3").string();
  struct Case {
    std::vector<std::string> paths;
    int current, want;
  };
  // In the first case gone drops out, so old place 3 becomes row 2; a search by path would wrongly
  // find row 0, which is the same file. A current item that is gone, or a place past the end such
  // as 9, gives -1.
  const Case cases[] = {{{a, gone, b, a}, 3, 2}, {{a, gone, b}, 1, -1}, {{a, b}, 0, 0}, {{a, b}, 9, -1}};
  for (const Case& c : cases) {
    CommandRig rig;
    rig.Files({{a, 1}, {b, 2}});
    rig.Add({"old.mp3"});
    int found = -1;
    rig.commands.RestoreKeptList(c.paths, c.current, [&found](int row) { found = row; });
    EXPECT_EQ(found, c.want);
    std::vector<std::string> want;
    for (const std::string& p : c.paths) {
      if (p != gone) want.push_back(p);
    }
    EXPECT_EQ(rig.Paths(), want);
    // A missing file is left out before measuring, so the probe never sees it.
    EXPECT_EQ(std::count(rig.probed.begin(), rig.probed.end(), gone), 0);
  }
}

// An album's cue sheet loads as one item per track, stored as the sheet and the track's number;
// a list saved in any format, and the kept list, bring the same tracks back.
TEST_F(LoadSave, ACueSheetLoadsItsTracksAndEveryListFormatKeepsThem) {
  std::vector<std::string> said;
  log::SetSink([&](log::Level, std::string_view, std::string_view line) { said.emplace_back(line); });
  File("one.wav", "x");
  File("two.flac", "x");
  // Tracks 1 and 2 share one.wav, track 3 belongs to a file that does not exist, and track 5
  // starts nine minutes into two.flac.
  const std::string sheet = File("album.cue", "PERFORMER \"Band\"\nFILE \"one.wav\" WAVE\n"
                                              "TRACK 01 AUDIO\nTITLE \"A\"\nINDEX 01 00:00:00\n"
                                              "TRACK 02 AUDIO\nINDEX 01 01:00:00\n"
                                              "FILE \"gone.wav\" WAVE\nTRACK 03 AUDIO\nINDEX 01 00:00:00\n"
                                              "FILE \"two.flac\" WAVE\nTRACK 04 AUDIO\nINDEX 01 00:00:00\n"
                                              "TRACK 05 AUDIO\nINDEX 01 09:00:00\n");
  const std::vector<std::string> tracks = {sheet + "#1", sheet + "#2", sheet + "#4"};
  CommandRig rig;
  // Durations are registered under the sheet's path with # and the track number, the form in which
  // items are stored. Track 5 measures 0 and is skipped with a message, so three of five remain.
  rig.Files({{tracks[0], 60}, {tracks[1], 30}, {tracks[2], 20}, {sheet + "#5", 0}});
  rig.dialogs.load = {sheet};
  rig.commands.LoadPlaylistFile();
  EXPECT_EQ(rig.Paths(), tracks);
  ASSERT_EQ(said.size(), 2u) << ::testing::PrintToString(said);
  EXPECT_NE(said[0].find("gone.wav: not found"), std::string::npos) << said[0];
  EXPECT_NE(said[1].find("album.cue#5: no sound in its part of its file"), std::string::npos) << said[1];
  log::SetSink({});

  for (const char* name : {"s.pla", "s.m3u", "s.m3u8", "s.pls", "s.xspf"}) {
    SCOPED_TRACE(name);
    const std::string target = (dir / name).string();
    rig.dialogs.save = {target};
    rig.commands.SavePlaylistFile();
    // A separate rig, so the tracks can come only from the saved file and not from the list that
    // was saved.
    CommandRig again;
    again.Files({{tracks[0], 60}, {tracks[1], 30}, {tracks[2], 20}});
    again.dialogs.load = {target};
    again.commands.LoadPlaylistFile();
    EXPECT_EQ(again.Paths(), tracks);
  }
  CommandRig kept;
  kept.Files({{tracks[1], 30}});
  int found = -1;
  // other.cue was never created, so its track is dropped and the current item moves from place 1
  // to row 0.
  kept.commands.RestoreKeptList({(dir / "other.cue#1").string(), tracks[1]}, 1, [&found](int row) { found = row; });
  EXPECT_EQ(found, 0);
  EXPECT_EQ(kept.Paths(), (std::vector<std::string>{tracks[1]})) << "a track of a sheet that is gone is skipped";
}

}  // namespace
}  // namespace quimbo

namespace quimbo {
namespace {

// Open of a list file (a cue sheet, another player's list) loads it as Load does, and plays its
// first item as an opened file plays: the sound held before gives way to it.
TEST_F(LoadSave, OpenOfAListLoadsItAndPlaysItsFirstItem) {
  File("one.wav", "x");
  const std::string sheet = File("album.cue", "FILE \"one.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                              "TRACK 02 AUDIO\nINDEX 01 01:00:00\n");
  const std::string a = File("a.mp3", "x");
  const std::string m3u = File("peer.m3u", "#EXTM3U\na.mp3\nalbum.cue\n");
  struct Case {
    std::string chosen;
    std::vector<std::string> want;
  };
  // The second list names the sheet as an ordinary entry, and it unfolds in place into its two
  // tracks after a.mp3.
  for (const Case& c : {Case{sheet, {sheet + "#1", sheet + "#2"}}, Case{m3u, {a, sheet + "#1", sheet + "#2"}}}) {
    SCOPED_TRACE(c.chosen);
    CommandRig rig;
    rig.Add({"old.mp3", "held.mp3"});
    rig.playlist.PickAndMakeCurrent(1);
    rig.transport.StartItem(Transport::StartVariant::kPick);
    rig.playlist.restartFromFirst = true;
    rig.Files({{a, 5}, {sheet + "#1", 60}, {sheet + "#2", 30}});
    rig.dialogs.open = {c.chosen};
    rig.commands.OpenMediaFile();
    EXPECT_EQ(rig.Paths(), c.want);
    EXPECT_EQ(rig.media.loaded, c.want[0]);
    EXPECT_EQ(rig.media.playState, PlayState::kPlaying);
    // Row 0 is marked and not -1: the sound held before is replaced and not kept as a detached
    // item, unlike after a plain load.
    EXPECT_EQ(rig.playlist.PlayingRow(), 0);
    EXPECT_EQ(rig.playlist.CurrentItem().path, c.want[0]);
    EXPECT_FALSE(rig.playlist.restartFromFirst);
    EXPECT_TRUE(rig.displayRefresh);
    EXPECT_TRUE(rig.dialogs.errors.empty());
  }
}

}  // namespace
}  // namespace quimbo
