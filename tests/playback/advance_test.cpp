// The end of an item: AdvanceAfterEnd by repeat mode, and which notifications lead to it.
#include <gtest/gtest.h>

#include "player_fakes.h"

namespace quimbo {
namespace {

using testing::DrawFor;
using testing::Hex;
using testing::PlayerRig;

TEST(AdvanceAfterEnd, ByRepeatMode) {
  struct Case {
    const char* name;
    RepeatMode repeatMode;
    int current;
    bool restartFromFirst;
    int wantCurrent;     // -1: nothing starts
    int draw = -1;       // shuffle draw, as an index
  };
  const Case cases[] = {
      {"no repeat: the next item", RepeatMode::kNone, 0, false, 1},
      {"no repeat: the end of the list stops", RepeatMode::kNone, 2, false, -1},
      {"no repeat, list edited under the item: item 0", RepeatMode::kNone, 1, true, 0},
      {"repeat item: the same item again", RepeatMode::kItem, 1, false, 1},
      {"repeat list: the next item", RepeatMode::kList, 1, false, 2},
      {"repeat list: after the last, item 0", RepeatMode::kList, 2, false, 0},
      {"shuffle: another item", RepeatMode::kShuffle, 1, false, 2, 2},
      {"a mode outside the four repeats the item", static_cast<RepeatMode>(7), 2, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig;
    rig.Add({"a.mp3", "b.mp3", "c.mp3"});
    rig.state.repeatMode = c.repeatMode;
    rig.playlist.currentIndex = c.current;
    rig.playlist.restartFromFirst = c.restartFromFirst;
    rig.media.SetFileName(rig.playlist.ItemAt(c.current).path);
    rig.media.position = 299;
    if (c.draw >= 0) rig.draws = {DrawFor(c.current, 3), DrawFor(c.draw, 3)};
    rig.ClearLog();
    rig.transport.OnEndOfStream();
    if (c.wantCurrent < 0) {
      EXPECT_EQ(rig.log, (std::vector<std::string>{"SetCurrentPosition 0.000000"}));
      EXPECT_EQ(rig.playlist.currentIndex, 0);
      EXPECT_EQ(rig.playlist.topIndex, 0);
      EXPECT_TRUE(rig.playlist.restartFromFirst);
      EXPECT_FALSE(rig.state.cdMode);
    } else {
      EXPECT_EQ(rig.log, (std::vector<std::string>{"SetFileName " + rig.playlist.ItemAt(c.wantCurrent).path}));
      EXPECT_EQ(rig.playlist.currentIndex, c.wantCurrent);
      EXPECT_EQ(rig.playlist.topIndex, c.wantCurrent);
      EXPECT_FALSE(rig.playlist.restartFromFirst);
    }
    EXPECT_FALSE(rig.ranOutOfDraws);
  }
}

// A file that cannot be opened ends at once (the player posts its end with nothing open): the
// list moves on past it, and a list of which nothing opens stops after one round.
TEST(AdvanceAfterEnd, AnItemThatCannotBeOpenedIsPassedAndAListOfNoneStopsAfterOneRound) {
  PlayerRig rig;
  rig.Add({"a.mp3", "gone.mp3", "c.mp3"});
  rig.media.unplayable = {"gone.mp3"};
  rig.state.repeatMode = RepeatMode::kList;
  rig.media.SetFileName("a.mp3");
  rig.ClearLog();
  rig.transport.OnEndOfStream();  // a ends; gone.mp3 fails to open
  rig.transport.OnEndOfStream();  // the failed open's end
  EXPECT_EQ(rig.log, (std::vector<std::string>{"SetFileName gone.mp3", "SetFileName c.mp3"}));
  EXPECT_EQ(rig.playlist.currentIndex, 2);

  // Nothing opens any more: c's own end, then the ends of three failed opens (one round).
  rig.media.unplayable = {"a.mp3", "gone.mp3", "c.mp3"};
  rig.ClearLog();
  for (int i = 0; i < 4; ++i) rig.transport.OnEndOfStream();
  EXPECT_EQ(rig.log, (std::vector<std::string>{"SetFileName a.mp3", "SetFileName gone.mp3",
                                               "SetFileName c.mp3", "SetCurrentPosition 0.000000"}));
  EXPECT_EQ(rig.playlist.currentIndex, 0);
  EXPECT_TRUE(rig.playlist.restartFromFirst);
}

TEST(AdvanceAfterEnd, AfterTheEndOfTheListPlayStartsItemZeroAfresh) {
  PlayerRig rig;
  rig.Add({"a.mp3", "b.mp3"});
  rig.playlist.currentIndex = 1;
  rig.media.SetFileName("b.mp3");
  rig.media.Stop();  // the natural end leaves the file stopped at its end
  rig.transport.OnEndOfStream();
  rig.ClearLog();
  rig.transport.Play();
  EXPECT_EQ(rig.log, (std::vector<std::string>{"SetFileName a.mp3"}));
}

TEST(AdvanceAfterEnd, ShuffleWithOneItemStartsItAgain) {
  PlayerRig rig;
  rig.Add({"Track02.cda"});
  rig.state.repeatMode = RepeatMode::kShuffle;
  rig.transport.Play();
  rig.ClearLog();
  rig.transport.OnCdNotify(kMciNotifySuccessful, rig.cd.DeviceId());
  // The advance variant neither stops the media player nor the drive before the new play.
  EXPECT_EQ(rig.log, (std::vector<std::string>{"ApplyVolumeToCdLine", "ApplyMuteToCdLine",
                                               "PlayCdRange " + Hex(Tmsf(2, 0, 0, 0)) + " " +
                                                   Hex(TrackEnd(2, 0x000504))}));
}

TEST(AdvanceAfterEnd, AcrossAMixedList) {
  PlayerRig rig;
  rig.Add({"Track01.cda", "b.mp3", "Track03.cda"});
  rig.transport.Play();
  const uint32_t firstDevice = rig.cd.DeviceId();
  rig.transport.OnCdNotify(kMciNotifySuccessful, firstDevice);
  EXPECT_FALSE(rig.state.cdMode);
  EXPECT_EQ(rig.media.loaded, "b.mp3");
  EXPECT_EQ(rig.cd.DeviceId(), firstDevice);  // the advance leaves the device open
  rig.transport.OnEndOfStream();
  EXPECT_TRUE(rig.state.cdMode);
  EXPECT_EQ(rig.cd.mode, kMciModePlay);
  EXPECT_EQ(rig.playlist.currentIndex, 2);
}

TEST(AdvanceAfterEnd, TheClearedList) {
  PlayerRig rig;
  rig.Add({"movie.mkv"});
  rig.media.files["movie.mkv"].width = 320;
  rig.transport.Play();
  ASSERT_FALSE(rig.state.videoHidden);
  rig.playlist.ClearList();
  rig.ClearLog();
  rig.transport.OnEndOfStream();
  EXPECT_EQ(rig.log, (std::vector<std::string>{"SetCurrentPosition 0.000000"}));
  EXPECT_TRUE(rig.state.videoHidden);
  EXPECT_FALSE(rig.media.windowShown);
  EXPECT_TRUE(rig.playlist.restartFromFirst);
  EXPECT_FALSE(rig.state.cdMode);
}

TEST(AdvanceAfterEnd, AfterClearAndAddTheNewListStartsAtItsFirstItem) {
  PlayerRig rig;
  rig.Add({"a.mp3", "b.mp3"});
  rig.playlist.currentIndex = 1;
  rig.media.SetFileName("b.mp3");
  rig.playlist.ClearList();
  rig.Add({"x.mp3", "y.mp3"});
  rig.transport.OnEndOfStream();
  EXPECT_EQ(rig.media.loaded, "x.mp3");
  EXPECT_EQ(rig.playlist.currentIndex, 0);
}

TEST(AdvanceAfterEnd, OnlyASuccessfulPlayOfThePlayersDeviceEndsAnItem) {
  struct Case {
    uint32_t code;
    bool ownDevice;
    bool advances;
  };
  const Case cases[] = {
      {kMciNotifySuccessful, true, true},   {kMciNotifySuperseded, true, false},
      {kMciNotifyAborted, true, false},     {kMciNotifyFailure, true, false},
      {kMciNotifySuccessful, false, false},  // the poller's or the recorder's device
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.ownDevice ? " own" : " other"));
    PlayerRig rig;
    rig.Add({"Track01.cda", "Track02.cda"});
    rig.transport.Play();
    const uint32_t id = rig.cd.DeviceId();
    // Ids that share the low 16 bits with the player's are still another device's.
    rig.transport.OnCdNotify(c.code, c.ownDevice ? id : id + 0x10000);
    EXPECT_EQ(rig.playlist.currentIndex, c.advances ? 1 : 0);
  }
  // With the device closed (after Stop) even a successful notification starts nothing.
  PlayerRig rig;
  rig.Add({"Track01.cda", "Track02.cda"});
  rig.transport.Play();
  const uint32_t id = rig.cd.DeviceId();
  rig.transport.Stop();
  rig.transport.OnCdNotify(kMciNotifySuccessful, id);
  EXPECT_EQ(rig.playlist.currentIndex, 0);
}

TEST(AdvanceAfterEnd, TearDownStopsAndClosesThePlayersDevice) {
  PlayerRig rig;
  rig.transport.StopCdDevice();
  EXPECT_TRUE(rig.log.empty());
  rig.Add({"Track01.cda"});
  rig.transport.Play();
  rig.ClearLog();
  rig.transport.StopCdDevice();
  EXPECT_EQ(rig.log, (std::vector<std::string>{"CloseCdDevice"}));
}

}  // namespace
}  // namespace quimbo
