// The item queued behind the current file, so that its sound follows with no gap: which item the
// repeat mode queues, the face moving on when the queued file is heard, and the queue following
// the commands and the list's edits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "player_fakes.h"

namespace quimbo {
namespace {

using testing::DrawFor;
using testing::PlayerRig;

TEST(QueueNext, TheItemTheEndWouldStartIsQueuedWhenAFileStarts) {
  struct Case {
    const char* name;
    RepeatMode repeatMode;
    int current;
    const char* queued;  // "": none
  };
  const Case cases[] = {
      {"no repeat: the next item", RepeatMode::kNone, 0, "b.mp3"},
      {"no repeat: nothing after the last", RepeatMode::kNone, 3, ""},
      {"repeat item: the same file again", RepeatMode::kItem, 1, "b.mp3"},
      {"repeat list: after the last, the first", RepeatMode::kList, 3, "a.mp3"},
      {"a CD track next is not queued", RepeatMode::kNone, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig;
    rig.Add({"a.mp3", "b.mp3", "Track02.cda", "d.mp3"});
    rig.state.repeatMode = c.repeatMode;
    rig.playlist.currentIndex = c.current;
    rig.transport.StartItem(Transport::StartVariant::kPick);
    EXPECT_EQ(rig.media.queued, c.queued);
  }
}

TEST(QueueNext, WhenTheQueuedFileIsHeardItsItemIsCurrentWithoutOpeningItAgain) {
  PlayerRig rig;
  rig.Add({"a.mp3", "b.mp3", "c.mp3"});
  rig.transport.StartItem(Transport::StartVariant::kPick);
  ASSERT_EQ(rig.media.queued, "b.mp3");
  rig.ClearLog();
  rig.media.HearQueued();
  rig.transport.OnAdvance();
  EXPECT_EQ(rig.playlist.currentIndex, 1);
  EXPECT_EQ(rig.playlist.topIndex, 1);
  EXPECT_EQ(rig.log, std::vector<std::string>{}) << "b plays on as it is";
  EXPECT_EQ(rig.media.queued, "c.mp3") << "and c follows it";
}

// Stop pressed after the queued file is heard but before its notice arrives: the face takes the
// advance first, so it stops on the item whose file the player holds, not on the one before.
TEST(QueueNext, AStopBetweenTheJoinAndItsNoticeStopsOnTheItemHeard) {
  PlayerRig rig;
  rig.Add({"a.mp3", "b.mp3", "c.mp3"});
  rig.transport.StartItem(Transport::StartVariant::kPick);
  ASSERT_EQ(rig.media.queued, "b.mp3");
  rig.media.HearQueued();
  rig.media.untold = true;
  rig.transport.Stop();
  EXPECT_EQ(rig.playlist.currentIndex, 1);
  EXPECT_EQ(rig.media.loaded, "b.mp3");
  EXPECT_FALSE(rig.media.untold);
}

// Play on a CD item stops the file player, which empties its queue: back on the file, the
// transport must name its successor again, not take it as still queued.
TEST(QueueNext, AFilePlayedAgainAfterACdItemQueuesItsSuccessorAgain) {
  PlayerRig rig;
  rig.Add({"a.mp3", "b.mp3", "Track03.cda"});
  rig.transport.StartItem(Transport::StartVariant::kPick);
  ASSERT_EQ(rig.media.queued, "b.mp3");
  rig.playlist.currentIndex = 2;
  rig.transport.Play();
  ASSERT_EQ(rig.media.queued, "");
  rig.playlist.currentIndex = 0;
  rig.transport.Play();
  EXPECT_EQ(rig.media.queued, "b.mp3");
}

TEST(QueueNext, AShufflePickIsDrawnAheadAndKeptWhetherTheJoinIsHeardOrTheFileEnds) {
  for (const bool heard : {true, false}) {
    SCOPED_TRACE(heard ? "heard" : "ended");
    PlayerRig rig;
    rig.Add({"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
    rig.state.repeatMode = RepeatMode::kShuffle;
    rig.transport.StartItem(Transport::StartVariant::kPick);
    rig.draws = {DrawFor(2, 4)};
    rig.transport.KeepQueue();
    ASSERT_EQ(rig.media.queued, "c.mp3");
    rig.transport.KeepQueue();  // kept: no other draw
    if (heard) {
      rig.media.HearQueued();
      rig.transport.OnAdvance();
    } else {
      rig.transport.OnEndOfStream();  // the queued file could not follow: it starts anew
    }
    EXPECT_EQ(rig.playlist.currentIndex, 2);
    EXPECT_EQ(rig.media.loaded, "c.mp3");
    EXPECT_FALSE(rig.ranOutOfDraws);
  }
}

TEST(QueueNext, TheQueueFollowsCommandsAndEdits) {
  struct Case {
    const char* name;
    std::function<void(PlayerRig&)> act;  // while a.mp3 plays with b.mp3 queued
    const char* queued;
  };
  const Case cases[] = {
      {"Next: the one after the next", [](PlayerRig& r) { r.transport.Next(); }, "c.mp3"},
      {"Stop and Play: the next again",
       [](PlayerRig& r) {
         r.transport.Stop();
         r.transport.Play();
       },
       "b.mp3"},
      {"Repeat to repeat item: the same file", [](PlayerRig& r) { r.transport.Repeat(); }, "a.mp3"},
      // As the end would have it after a Remove: the list from its first item.
      {"the queued item removed",
       [](PlayerRig& r) {
         r.playlist.SelectRow(1);
         r.playlist.RemoveSelectedItem();
         r.transport.KeepQueue();
       },
       "a.mp3"},
      {"an item added after the last",
       [](PlayerRig& r) {
         r.transport.Next();
         r.transport.Next();  // c.mp3, the last: nothing queued
         r.Add({"d.mp3"});
         r.transport.KeepQueue();
       },
       "d.mp3"},
      {"the list cleared under the sound",
       [](PlayerRig& r) {
         r.playlist.DetachCurrent();
         r.playlist.ClearList();
         r.transport.KeepQueue();
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig;
    rig.Add({"a.mp3", "b.mp3", "c.mp3"});
    rig.transport.StartItem(Transport::StartVariant::kPick);
    ASSERT_EQ(rig.media.queued, "b.mp3");
    c.act(rig);
    EXPECT_EQ(rig.media.queued, c.queued);
  }
}

}  // namespace
}  // namespace quimbo
