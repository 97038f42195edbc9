// PollCdDrive over a fake drive: tracks listed behind what the playlist holds, the tray-open
// removal and its indices, and when the poller must leave the drive alone.
#include "playback/cd_poller.h"

#include <gtest/gtest.h>

#include <set>

namespace quimbo {
namespace {

using namespace mci;

// The "cdaudio" driver's answers set by the test; counts what the poller asks.
class FakeDrive : public ICdAudio {
 public:
  // When false, Open returns 0, the id of a failed open.
  bool driveFound = true;
  // False stands for an open tray: Status then reports MCI_MODE_OPEN whatever mode holds, and
  // gives no track count or lengths.
  bool present = false;
  uint32_t mode = MCI_MODE_STOP;
  std::vector<uint32_t> lengths;  // MSF per track
  std::vector<CdTrackText> texts;  // per track, from track 1; none past its end
  int opens = 0, closes = 0;
  // Ids handed out and not yet closed. If any are left after a poll, the poller has kept the drive
  // open.
  std::set<MCIDEVICEID> openIds;

  MCIDEVICEID Open() override {
    ++opens;
    if (!driveFound) return 0;
    openIds.insert(next_);
    return next_++;
  }
  MCIERROR Close(MCIDEVICEID id) override {
    // Counted even for an unknown id, so equal counts of opens and closes prove little unless
    // openIds is empty too.
    ++closes;
    return openIds.erase(id) ? 0 : MCIERR_INVALID_DEVICE_ID;
  }
  MCIERROR SetTimeFormat(MCIDEVICEID, uint32_t) override { return 0; }
  MCIERROR Play(MCIDEVICEID, uint32_t, uint32_t, uint32_t) override { return 0; }
  MCIERROR Stop(MCIDEVICEID) override { return 0; }
  MCIERROR Pause(MCIDEVICEID) override { return 0; }
  MCIERROR Status(MCIDEVICEID id, uint32_t item, uint32_t track, uint32_t& value) override {
    // A closed or made-up id is refused before anything else, so the poller gets answers only
    // between its own Open and Close. On an error value is left as it was.
    if (!openIds.count(id)) return MCIERR_INVALID_DEVICE_ID;
    switch (item) {
      case MCI_STATUS_MEDIA_PRESENT: value = present; return 0;
      case MCI_STATUS_MODE: value = present ? mode : MCI_MODE_OPEN; return 0;
      case MCI_STATUS_NUMBER_OF_TRACKS:
        if (!present) return MCIERR_DEVICE_NOT_READY;
        value = static_cast<uint32_t>(lengths.size());
        return 0;
      case MCI_STATUS_LENGTH:
        // Tracks count from 1 and the vector from 0, so track 0 must be refused before the
        // subtraction below.
        if (!present || track < 1 || track > lengths.size()) return MCIERR_OUTOFRANGE;
        value = lengths[track - 1];
        return 0;
      default: return MCIERR_UNRECOGNIZED_KEYWORD;
    }
  }
  MCIERROR TrackText(MCIDEVICEID id, uint32_t track, CdTrackText& text) override {
    if (!openIds.count(id)) return MCIERR_INVALID_DEVICE_ID;
    if (!present || track < 1 || track > lengths.size()) return MCIERR_OUTOFRANGE;
    // A track on the disc but past the end of texts still succeeds and leaves text untouched. That
    // is how a disc with no CD-Text for a track looks, as opposed to a track that does not exist.
    if (track <= texts.size()) text = texts[track - 1];
    return 0;
  }
  uint64_t PlaySerial(MCIDEVICEID) const override { return 0; }

 private:
  // Starts at 1 because 0 means that the open failed.
  MCIDEVICEID next_ = 1;
};

// The player's device as the poller sees it: open or not.
class FakePlayer : public CdAudio {
 public:
  // Nonzero means that the player holds the device, and the poller must then not open the drive.
  uint32_t id = 0;
  uint32_t DeviceId() const override { return id; }
  void OpenCdDevice() override {}
  void CloseCdDevice() override {}
  void StopCd() override {}
  void PlayCdRange(std::optional<uint32_t>, uint32_t) override {}
  void PauseCd() override {}
  uint32_t QueryCdMode() override { return 0; }
  uint32_t QueryCdPosition() override { return 0; }
  uint32_t QueryTrackLength(uint32_t) override { return 0; }
};

// Members are built in the order they are declared, whatever the initializer list says. drive must
// come before driver, which takes its address, and player, driver and playlist before poller,
// which is given all three.
struct Rig {
  Rig() : driver(&drive), poller(driver, playlist, player) { poller.checkAudioCd = true; }
  FakeDrive drive;
  FakePlayer player;
  CdDriver driver;
  Playlist playlist;
  CdPoller poller;
};

std::vector<std::string> Paths(const Playlist& p) {
  std::vector<std::string> out;
  for (const PlayItem& item : p) out.push_back(item.path);
  return out;
}

TEST(PollCdDrive, ADozenTracksGoBehindWhatTheListHolds) {
  Rig rig;
  rig.playlist.AppendItem({"/music/a.mp3", 120.0});
  rig.playlist.AppendItem({"/music/b.ogg", 61.5});
  rig.playlist.currentIndex = 1;
  rig.playlist.selectedIndex = 0;
  rig.poller.PollCdDrive();  // no disc yet
  EXPECT_EQ(rig.playlist.ItemCount(), 2);
  EXPECT_FALSE(rig.poller.cdTracksListed);

  rig.drive.present = true;
  // Each track gets a length of its own, such as 3:12:22 for track 12, so a length put on the
  // wrong track shows.
  for (uint32_t t = 1; t <= 12; ++t) rig.drive.lengths.push_back(MakeMsf(3, t, 10 + t));
  rig.poller.PollCdDrive();
  EXPECT_TRUE(rig.poller.cdTracksListed);
  ASSERT_EQ(rig.playlist.ItemCount(), 14);
  for (int t = 1; t <= 12; ++t) {
    // The two files hold indices 0 and 1, so track 1 is at index 2 and track 12 at index 13.
    const PlayItem& item = rig.playlist.ItemAt(t + 1);
    EXPECT_EQ(item.path, (t < 10 ? "Track0" : "Track") + std::to_string(t) + ".cda");
    // The duration of a CD item is the packed MSF number held as a double, not a count of seconds.
    EXPECT_EQ(item.duration, static_cast<double>(MakeMsf(3, t, 10 + t)));
  }
  EXPECT_EQ(rig.playlist.currentIndex, 1);
  EXPECT_EQ(rig.playlist.selectedIndex, 0);
  EXPECT_EQ(rig.playlist.topIndex, 0);
  // One open per close, with no id left over, shows that each poll gives the drive back.
  EXPECT_EQ(rig.drive.opens, rig.drive.closes);
  EXPECT_TRUE(rig.drive.openIds.empty());

  rig.poller.PollCdDrive();  // listed once only
  EXPECT_EQ(rig.playlist.ItemCount(), 14);
}

// Tracks are named from the disc's CD-Text as files are from their tags: "Performer – Title",
// the title alone, else the track's own name.
TEST(PollCdDrive, TracksAreNamedByTheDiscsCdText) {
  Rig rig;
  rig.drive.present = true;
  rig.drive.lengths.assign(4, MakeMsf(1, 0, 0));
  // Three texts for four tracks: the third has a performer but no title, and the fourth has
  // nothing at all.
  rig.drive.texts = {{"One", "The Band", "Album"}, {"Two", "", ""}, {"", "The Band", "Album"}};
  rig.poller.PollCdDrive();
  ASSERT_EQ(rig.playlist.ItemCount(), 4);
  const std::vector<std::string> shown = {"The Band \xE2\x80\x93 One", "Two", "Track03.cda", "Track04.cda"};
  // The third track keeps its performer and album as tags although it is shown by its track name.
  const std::vector<ItemTags> tags = {{"One", "The Band", "Album"}, {"Two", "", ""}, {"", "The Band", "Album"}, {}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rig.playlist.ItemAt(i).path, CdTrackName(i + 1));
    EXPECT_EQ(ShownName(rig.playlist.ItemAt(i)), shown[static_cast<size_t>(i)]);
    EXPECT_EQ(rig.playlist.ItemAt(i).tags, tags[static_cast<size_t>(i)]);
  }
}

TEST(PollCdDrive, TrayOpenRemovesEveryCdItem) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    int current, selected, top;
    std::vector<std::string> after;
    int wantCurrent, wantSelected, wantTop;
  };
  // Where a removed track lies at or before the current item, selected ends at -1 and top at the
  // new current index. In the first row B moves from 3 to 1, so top becomes 1 as well. Where the
  // tracks all lie behind the current item, the three numbers stay as they were: in the second row
  // selected stays 1, which is now B.
  const std::vector<Case> cases = {
      {"current after the tracks", {"A", "Track01.cda", "Track02.cda", "B"}, 3, 2, 0, {"A", "B"}, 1, -1, 1},
      {"current at file A", {"A", "Track01.cda", "Track02.cda", "B"}, 0, 1, 1, {"A", "B"}, 0, 1, 1},
      {"current track is the last item", {"A", "Track01.cda", "Track02.cda"}, 2, 2, 1, {"A"}, 0, -1, 0},
      {"only tracks", {"Track01.cda", "Track02.cda"}, 1, 0, 1, {}, 0, -1, 0},
      {"track files added by hand go too", {"D:\\Track05.cda", "x.mp3", "Track01.cda"}, 1, -1, 0, {"x.mp3"}, 0, -1, 0},
      {"names that only look like tracks stay", {"track05.CDA", "Track01.cda"}, 0, -1, 0, {"track05.CDA"}, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // Stands in for an earlier poll that listed the tracks, so the rows can set up their lists by
    // hand.
    rig.poller.cdTracksListed = true;
    for (const std::string& path : c.before) rig.playlist.AppendItem({path, 1.0});
    rig.playlist.currentIndex = c.current;
    rig.playlist.selectedIndex = c.selected;
    rig.playlist.topIndex = c.top;
    rig.drive.present = true;
    // A playing drive is used to show that a mode other than stopped does not count as an open
    // tray.
    rig.drive.mode = MCI_MODE_PLAY;
    rig.poller.PollCdDrive();  // the tray is shut: nothing changes
    EXPECT_EQ(Paths(rig.playlist), c.before);

    // mode still says playing, but the fake now reports MCI_MODE_OPEN.
    rig.drive.present = false;  // door open
    rig.poller.PollCdDrive();
    EXPECT_EQ(Paths(rig.playlist), c.after);
    EXPECT_EQ(rig.playlist.currentIndex, c.wantCurrent);
    EXPECT_EQ(rig.playlist.selectedIndex, c.wantSelected);
    EXPECT_EQ(rig.playlist.topIndex, c.wantTop);
    // The flag must be cleared with the items, or the next disc would not be listed.
    EXPECT_FALSE(rig.poller.cdTracksListed);
  }
}

TEST(PollCdDrive, LeavesTheDriveAloneWhileThePlayerHoldsIt) {
  Rig rig;
  rig.drive.present = true;
  rig.drive.lengths = {MakeMsf(1, 0, 0)};
  rig.player.id = 7;
  rig.poller.PollCdDrive();
  // The player's id is checked before the drive is opened, so not even a short open disturbs the
  // player.
  EXPECT_EQ(rig.drive.opens, 0);
  EXPECT_EQ(rig.playlist.ItemCount(), 0);

  // Listed, then the disc is taken out while the player holds the device: it stays listed until
  // the player lets go and the poller sees the open tray.
  rig.player.id = 0;
  rig.poller.PollCdDrive();
  ASSERT_EQ(rig.playlist.ItemCount(), 1);
  rig.player.id = 7;
  rig.drive.present = false;
  rig.poller.PollCdDrive();
  // The open tray goes unseen here because the drive is not asked.
  EXPECT_EQ(rig.playlist.ItemCount(), 1);
  rig.player.id = 0;
  rig.poller.PollCdDrive();
  EXPECT_EQ(rig.playlist.ItemCount(), 0);
}

TEST(PollCdDrive, OffOrWithoutADriveNothingHappens) {
  Rig rig;
  rig.drive.present = true;
  rig.drive.lengths = {MakeMsf(1, 0, 0)};
  rig.poller.checkAudioCd = false;
  rig.poller.PollCdDrive();
  // The switch, too, is checked before the drive is opened.
  EXPECT_EQ(rig.drive.opens, 0);

  rig.poller.checkAudioCd = true;
  rig.drive.driveFound = false;
  rig.poller.PollCdDrive();
  rig.poller.PollCdDrive();
  EXPECT_EQ(rig.drive.opens, 2);  // tried again at every tick
  EXPECT_EQ(rig.drive.closes, 0);  // a failed open is not closed
  EXPECT_EQ(rig.playlist.ItemCount(), 0);

  rig.drive.driveFound = true;
  rig.poller.PollCdDrive();
  // The failed opens leave nothing behind that blocks a later one: once the drive is found, the
  // next poll lists the disc.
  EXPECT_EQ(rig.playlist.ItemCount(), 1);
}

TEST(CdTrackName, TwoDigitsFromTen) {
  // Numbers below ten are padded with one zero; the tests above rely on these names to find the
  // disc's items.
  EXPECT_EQ(CdTrackName(1), "Track01.cda");
  EXPECT_EQ(CdTrackName(9), "Track09.cda");
  EXPECT_EQ(CdTrackName(10), "Track10.cda");
  EXPECT_EQ(CdTrackName(99), "Track99.cda");
}

}  // namespace
}  // namespace quimbo
