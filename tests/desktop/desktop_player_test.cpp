// DesktopPlayer over the real transport and the player's fakes: the four repeat modes as loop and
// shuffle, the volume on the slider's scale, what plays and how far, the Can* answers for files,
// CD tracks and an empty list, seeks, and files handed over by another start.
#include <gtest/gtest.h>

#include <cstdio>

#include "../playback/player_fakes.h"
#include "desktop/desktop_player.h"
#include "playback/cd_audio.h"
#include "test_media.h"

namespace quimbo::desktop {
namespace {

using quimbo::testing::PlayerRig;

// Puts a DesktopPlayer on top of the fakes, with plain fields where the program has its slider and
// display. The two players come last because their callbacks and references reach the fields above
// them.
struct Rig : PlayerRig {
  // Written and read through the two callbacks given to `player`, so a test sees at once what
  // SetVolume made of its argument.
  int32_t volume = 0;
  bool displayRefresh = false;
  // A path that is not listed measures 0.0, which Open treats as not playable.
  std::map<std::string, double> lengths;  // what the measuring player finds
  // Measures on this thread: each hand-over has joined when Open returns.
  TransportItemPlayer items{context, transport, [this](const std::string& p) { return lengths.count(p) ? lengths[p] : 0.0; }};
  DesktopPlayer player{{context, transport, [this] { return volume; }, [this](int32_t v) { volume = v; },
                        [this]() -> ItemLoading& { return items.Loading(); }, displayRefresh}};
};

TEST(DesktopPlayer, RepeatModesReadAsLoopAndShuffle) {
  struct Case {
    RepeatMode mode;
    Loop loop;
    bool shuffle;
  };
  // Shuffle is a repeat mode of its own here, while the desktop sees two separate settings.
  // kShuffle therefore reads as a playlist loop with shuffle on.
  const Case cases[] = {{RepeatMode::kNone, Loop::kNone, false}, {RepeatMode::kItem, Loop::kTrack, false},
                        {RepeatMode::kList, Loop::kPlaylist, false}, {RepeatMode::kShuffle, Loop::kPlaylist, true}};
  for (const Case& c : cases) {
    Rig r;
    r.state.repeatMode = c.mode;
    EXPECT_EQ(r.player.LoopStatus(), c.loop) << static_cast<int>(c.mode);
    EXPECT_EQ(r.player.Shuffle(), c.shuffle) << static_cast<int>(c.mode);
  }
}

TEST(DesktopPlayer, LoopAndShuffleSetTheRepeatMode) {
  using M = RepeatMode;
  // An empty optional means that setter is not called, so each row tries a single change.
  struct Case {
    M from;
    std::optional<Loop> loop;
    std::optional<bool> shuffle;
    M to;
  };
  // Setting the playlist loop during shuffle changes nothing, as shuffle already reads as that
  // loop; any other loop value ends shuffle. Turning shuffle off falls back to kList, which keeps
  // the loop reading the same, and leaves a mode other than kShuffle alone.
  const Case cases[] = {
      {M::kNone, Loop::kTrack, {}, M::kItem},        {M::kItem, Loop::kPlaylist, {}, M::kList},
      {M::kList, Loop::kNone, {}, M::kNone},         {M::kShuffle, Loop::kPlaylist, {}, M::kShuffle},
      {M::kShuffle, Loop::kTrack, {}, M::kItem},     {M::kShuffle, Loop::kNone, {}, M::kNone},
      {M::kNone, {}, true, M::kShuffle},             {M::kItem, {}, true, M::kShuffle},
      {M::kShuffle, {}, false, M::kList},            {M::kItem, {}, false, M::kItem},
  };
  for (const Case& c : cases) {
    Rig r;
    r.state.repeatMode = c.from;
    if (c.loop) r.player.SetLoopStatus(*c.loop);
    if (c.shuffle) r.player.SetShuffle(*c.shuffle);
    EXPECT_EQ(r.state.repeatMode, c.to) << static_cast<int>(c.from);
  }
}

TEST(DesktopPlayer, VolumeIsOnTheSlidersScale) {
  struct Case {
    double set;
    int32_t volume;
    double reads;
  };
  // Values snap to the slider's positions: each expected volume is a multiple of 75. 0.51 would be
  // -1470 and lands on -1500, 0.99 would be -30 and lands on 0, while 0.025 is exactly -2925.
  // Values outside 0 to 1 are held at the ends, and Volume() reads back the snapped value.
  const Case cases[] = {{1.0, 0, 1.0},       {0.0, -3000, 0.0}, {0.5, -1500, 0.5}, {0.51, -1500, 0.5},
                        {0.99, 0, 1.0},      {1.7, 0, 1.0},     {-0.2, -3000, 0.0}, {0.025, -2925, 0.025}};
  for (const Case& c : cases) {
    Rig r;
    // Matches no expected result, so a call that did nothing would fail in every row.
    r.volume = -700;
    r.player.SetVolume(c.set);
    EXPECT_EQ(r.volume, c.volume) << c.set;
    EXPECT_DOUBLE_EQ(r.player.Volume(), c.reads) << c.set;
  }
  Rig r;
  r.volume = -700;
  // NaN fails every ordered comparison, so limiting it to the range would not catch it.
  r.player.SetVolume(std::nan(""));
  EXPECT_EQ(r.volume, -700) << "no number, no change";
}

TEST(DesktopPlayer, AVolumeOnACdTrackReachesTheCdLine) {
  Rig r;
  r.Add({"D:\\Track02.cda"});
  r.player.Run(Command::kPlay);
  // Drops the calls made by starting the track; the log must then hold the one volume call and
  // nothing else.
  r.ClearLog();
  r.player.SetVolume(0.5);
  EXPECT_EQ(r.log, quimbo::testing::CallLog{"ApplyVolumeToCdLine"});
}

TEST(DesktopPlayer, CanAnswersForFilesCdTracksAndAnEmptyList) {
  struct Case {
    std::vector<std::string> items;
    bool canPlay, canSeek;
  };
  // A CD track can be played but not sought in. For an empty list every answer is false.
  const Case cases[] = {{{}, false, false}, {{"a.mp3"}, true, true}, {{"D:\\Track01.cda"}, true, false}};
  for (const Case& c : cases) {
    Rig r;
    r.Add(c.items);
    SCOPED_TRACE(c.items.empty() ? "empty" : c.items[0]);
    EXPECT_EQ(r.player.CanPlay(), c.canPlay);
    EXPECT_EQ(r.player.CanPause(), c.canPlay);
    EXPECT_EQ(r.player.CanGoNext(), c.canPlay);
    EXPECT_EQ(r.player.CanGoPrevious(), c.canPlay);
    EXPECT_EQ(r.player.CanSeek(), c.canSeek);
    EXPECT_EQ(r.player.Current().present, !c.items.empty());
  }
}

TEST(DesktopPlayer, StatusAndPositionOfAFileAndOfACdTrack) {
  Rig r;
  // The last value is the CD track's length, with minutes in the lowest byte and seconds in the
  // next: 4 * 60 + 5 = 245 seconds, as checked below.
  r.Add({"/m/a.mp3", "D:\\Track03.cda"}, 200, 0x000504);
  EXPECT_EQ(r.player.PlaybackStatus(), Status::kStopped);
  r.player.Run(Command::kPlay);
  r.media.position = 12.5;
  EXPECT_EQ(r.player.PlaybackStatus(), Status::kPlaying);
  // The player counts in seconds and the desktop in microseconds: 12.5 s is 12500000.
  EXPECT_EQ(r.player.PositionUs(), 12500000);
  const TrackInfo file = r.player.Current();
  EXPECT_EQ(file.path, "/m/a.mp3");
  EXPECT_EQ(file.fileName, "a.mp3");
  EXPECT_EQ(file.lengthUs, 200000000);
  r.player.Run(Command::kPlayPause);
  EXPECT_EQ(r.player.PlaybackStatus(), Status::kPaused);
  r.player.Run(Command::kPlayPause);
  EXPECT_EQ(r.player.PlaybackStatus(), Status::kPlaying);

  r.player.Run(Command::kNext);
  r.cd.position = Tmsf(3, 1, 10, 15);  // 1:10 and 15 frames into track 3
  EXPECT_EQ(r.player.PlaybackStatus(), Status::kPlaying);
  // A CD second has 75 frames: 70 s + 15 / 75 s = 70.2 s. The track number does not add to the
  // time.
  EXPECT_EQ(r.player.PositionUs(), 70200000);
  const TrackInfo track = r.player.Current();
  EXPECT_TRUE(track.cd);
  EXPECT_EQ(track.lengthUs, 245000000) << "4:05";
  r.player.Run(Command::kPause);
  // The fake drive is moved on after the pause, so the check below can pass only if the paused
  // position was kept and not read again.
  r.cd.position = Tmsf(3, 2, 0, 0);
  EXPECT_EQ(r.player.PlaybackStatus(), Status::kPaused);
  EXPECT_EQ(r.player.PositionUs(), 70200000) << "where it paused";
  r.player.Run(Command::kStop);
  EXPECT_EQ(r.player.PlaybackStatus(), Status::kStopped);
}

TEST(DesktopPlayer, SeeksStayInsideTheItemAndPastTheEndGoOn) {
  Rig r;
  r.Add({"a.mp3", "b.mp3"}, 100);
  r.player.Run(Command::kPlay);
  r.media.position = 50;
  // Seeks are relative and in microseconds: 50 s - 10 s = 40 s.
  EXPECT_TRUE(r.player.SeekBy(-10000000));
  EXPECT_DOUBLE_EQ(r.media.position, 40);
  EXPECT_TRUE(r.player.SeekBy(-90000000));
  EXPECT_DOUBLE_EQ(r.media.position, 0) << "not before the start";
  EXPECT_TRUE(r.player.SetPositionUs(75000000));
  EXPECT_DOUBLE_EQ(r.media.position, 75);
  // One microsecond past the 100 s length. An absolute position outside the item is refused and
  // nothing moves, whereas SeekBy stops at the start or goes on to the next item.
  EXPECT_FALSE(r.player.SetPositionUs(100000001));
  EXPECT_FALSE(r.player.SetPositionUs(-1));
  EXPECT_DOUBLE_EQ(r.media.position, 75);
  // 75 s + 30 s = 105 s, which is past the 100 s length.
  EXPECT_TRUE(r.player.SeekBy(30000000));
  EXPECT_EQ(r.playlist.currentIndex, 1) << "past the end: the next item";
  EXPECT_EQ(r.media.loaded, "b.mp3");
}

TEST(DesktopPlayer, HandedOverFilesReplaceTheListAndPlayOrJoinIt) {
  Rig r;
  r.Add({"old1.mp3", "old2.mp3"});
  r.player.Run(Command::kNext);  // old2 plays
  ASSERT_EQ(r.media.loaded, "old2.mp3");
  testmedia::TempDir dir;
  const std::string new1 = dir.File("new1.mp3"), new2 = dir.File("new2.mp3"), more = dir.File("more.mp3");
  // Empty files are enough, as the lengths come from r.lengths. missing.mp3 is never created.
  for (const std::string& f : {new1, new2, more}) testmedia::WriteEmpty(f);
  // `lengths` serves the measuring when files join the list, and media.files the loading for
  // playback. Only new1 needs both, because new2 is never played here.
  r.lengths = {{new1, 30}, {new2, 40}};
  r.media.files[new1] = {30, 0};
  // Takes what Open reports; tmpfile() removes the file when it is closed.
  std::FILE* err = std::tmpfile();

  // One file does not exist and the other measures 0, so nothing is left to put in the list.
  r.player.Open({dir.File("missing.mp3"), more}, false, err);  // more.mp3 measures no length
  EXPECT_EQ(r.playlist.ItemCount(), 2) << "nothing playable: the list stays";
  EXPECT_EQ(r.media.loaded, "old2.mp3");

  r.player.Open({new1, new2}, false, err);
  ASSERT_EQ(r.playlist.ItemCount(), 2);
  EXPECT_EQ(r.playlist.ItemAt(0).path, new1);
  EXPECT_EQ(r.playlist.currentIndex, 0);
  EXPECT_EQ(r.media.loaded, new1) << "the first plays";
  EXPECT_EQ(r.player.PlaybackStatus(), Status::kPlaying);
  EXPECT_TRUE(r.displayRefresh);

  // The same file that was turned away above can join now that it has a length.
  r.lengths[more] = 10;
  // `true` enqueues: the file goes to the end, at index 2, and the playing item is not touched.
  r.player.Open({more}, true, err);
  EXPECT_EQ(r.playlist.ItemCount(), 3);
  EXPECT_EQ(r.playlist.ItemAt(2).path, more);
  EXPECT_EQ(r.media.loaded, new1) << "enqueued: what plays goes on";
  std::fclose(err);
}

}  // namespace
}  // namespace quimbo::desktop
