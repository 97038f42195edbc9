#include "playback/transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "player_fakes.h"

namespace quimbo {
namespace {

using testing::DrawFor;
using testing::Hex;
using testing::PlayerRig;

// Matches a whole log entry, arguments included, but says nothing about its order or how often it
// occurs.
bool Logged(const PlayerRig& rig, const std::string& call) {
  return std::find(rig.log.begin(), rig.log.end(), call) != rig.log.end();
}

// Where the media player and the CD device stand before a command.
enum class Start {
  kCdClosed,      // CD track current, device closed, not paused
  kCdPlaying,     // CD track playing at 2:10
  kCdPaused,      // paused at 2:10 (device open)
  kCdPausedClosed,// paused, then the device was closed (Stop of another source never ran)
  kCdOpenIdle,    // device open, neither playing nor paused
  kFilePlaying,
  kFilePaused,
  kFileStopped,
  kNothingLoaded,
};

// Drives the fakes directly instead of going through Transport, so a fault in one command cannot
// spoil the set-up of another. It expects a fresh rig and leaves the log empty.
void Arrange(PlayerRig& rig, Start start) {
  rig.Add({"a.mp3", "Track03.cda", "c.ogg"});
  // Relies on the order of Start: the CD states come first and kCdOpenIdle is the last of them. A
  // CD state added after it would be set up as a file.
  const bool cd = start <= Start::kCdOpenIdle;
  rig.playlist.currentIndex = cd ? 1 : 0;
  rig.state.cdMode = cd;
  // Track 3 at 2:10, frame 0. The track number has to agree with Track03.cda, the item at index 1.
  const uint32_t at = Tmsf(3, 2, 10, 0);
  switch (start) {
    case Start::kCdClosed: break;
    case Start::kCdPlaying:
      rig.cd.OpenCdDevice();
      // The length holds minutes in the lowest byte and seconds in the next, so 0x000504 is 4:05.
      rig.cd.PlayCdRange(at, TrackEnd(3, 0x000504));
      break;
    case Start::kCdPaused:
      rig.cd.OpenCdDevice();
      rig.cd.PlayCdRange(at, TrackEnd(3, 0x000504));
      rig.cd.PauseCd();
      rig.state.cdPaused = true;
      rig.state.cdPausePosition = at;
      break;
    case Start::kCdPausedClosed:
      // Only the flag and the saved position are set, with no device open, so Play has to open the
      // device before it can resume.
      rig.state.cdPaused = true;
      rig.state.cdPausePosition = at;
      break;
    case Start::kCdOpenIdle: rig.cd.OpenCdDevice(); break;
    case Start::kFilePlaying: rig.media.SetFileName("a.mp3"); break;
    case Start::kFilePaused:
      rig.media.SetFileName("a.mp3");
      rig.media.Pause();
      break;
    case Start::kFileStopped:
      rig.media.SetFileName("a.mp3");
      rig.media.Stop();
      break;
    case Start::kNothingLoaded: break;
  }
  rig.ClearLog();
}

struct Row {
  // Shown by SCOPED_TRACE, so a failure names its row.
  const char* name;
  Start start;
  std::function<void(Transport&)> command;
  std::vector<std::string> calls;  // every device call, in order
  // Extra checks on the state afterwards; may be null when the calls say enough.
  std::function<void(const PlayerRig&)> check;
};

const std::string kTrack3Start = Hex(Tmsf(3, 0, 0, 0));
// Worked out from the same 4:05 length that Arrange plays to, because a CD track is played as a
// range and the end is part of the logged call.
const std::string kTrack3End = Hex(TrackEnd(3, 0x000504));
const std::string kPausedAt = Hex(Tmsf(3, 2, 10, 0));

TEST(Transport, StateTable) {
  auto play = [](Transport& t) { t.Play(); };
  auto pause = [](Transport& t) { t.Pause(); };
  auto stop = [](Transport& t) { t.Stop(); };
  // Every start or resume of a CD track begins with these calls: the CD line gets the current
  // volume and mute before any sound, and the media player is stopped so the two sources do not
  // play together. "Stop" is the media player's call; the drive's own is "StopCd".
  const std::vector<std::string> cdStartPrefix = {"ApplyVolumeToCdLine", "ApplyMuteToCdLine", "Stop"};
  // Takes the first list by value, so the shared prefix stays unchanged from row to row.
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Row rows[] = {
      {"cd closed: Play opens and plays from the start", Start::kCdClosed, play,
       with(cdStartPrefix, {"OpenCdDevice", "PlayCdRange " + kTrack3Start + " " + kTrack3End}),
       [](const PlayerRig& r) { EXPECT_EQ(r.cd.mode, kMciModePlay); EXPECT_TRUE(r.state.videoHidden); }},
      {"cd closed: Pause only marks the pause", Start::kCdClosed, pause, {},
       [](const PlayerRig& r) { EXPECT_TRUE(r.state.cdPaused); }},
      {"cd closed: Stop clears the pause", Start::kCdClosed, stop, {},
       [](const PlayerRig& r) { EXPECT_FALSE(r.state.cdPaused); EXPECT_TRUE(r.state.cdMode); }},
      {"cd playing: Play does nothing", Start::kCdPlaying, play, {},
       [](const PlayerRig& r) { EXPECT_EQ(r.cd.mode, kMciModePlay); }},
      {"cd playing: Pause saves the position and pauses", Start::kCdPlaying, pause, {"PauseCd"},
       [](const PlayerRig& r) {
         EXPECT_TRUE(r.state.cdPaused);
         EXPECT_EQ(r.state.cdPausePosition, Tmsf(3, 2, 10, 0));
       }},
      {"cd playing: Stop closes the device", Start::kCdPlaying, stop, {"CloseCdDevice"},
       [](const PlayerRig& r) { EXPECT_EQ(r.cd.DeviceId(), 0u); }},
      {"cd paused: Play resumes from the paused position", Start::kCdPaused, play,
       with(cdStartPrefix, {"PlayCdRange " + kPausedAt + " " + kTrack3End}),
       [](const PlayerRig& r) { EXPECT_FALSE(r.state.cdPaused); EXPECT_EQ(r.cd.mode, kMciModePlay); }},
      {"cd paused, device closed: Play opens and resumes", Start::kCdPausedClosed, play,
       with(cdStartPrefix, {"OpenCdDevice", "PlayCdRange " + kPausedAt + " " + kTrack3End}),
       [](const PlayerRig& r) { EXPECT_FALSE(r.state.cdPaused); }},
      {"cd paused: Pause saves again", Start::kCdPaused, pause, {"PauseCd"},
       [](const PlayerRig& r) { EXPECT_TRUE(r.state.cdPaused); }},
      {"cd paused: Stop closes and clears the pause", Start::kCdPaused, stop, {"CloseCdDevice"},
       [](const PlayerRig& r) { EXPECT_FALSE(r.state.cdPaused); EXPECT_EQ(r.cd.DeviceId(), 0u); }},
      {"cd open idle: Play plays from the start", Start::kCdOpenIdle, play,
       with(cdStartPrefix, {"PlayCdRange " + kTrack3Start + " " + kTrack3End}), nullptr},
      {"cd open idle: Pause pauses", Start::kCdOpenIdle, pause, {"PauseCd"},
       [](const PlayerRig& r) { EXPECT_TRUE(r.state.cdPaused); }},
      {"file playing: Play does nothing", Start::kFilePlaying, play, {}, nullptr},
      {"file playing: Pause pauses", Start::kFilePlaying, pause, {"Pause"},
       [](const PlayerRig& r) { EXPECT_EQ(r.media.playState, PlayState::kPaused); }},
      {"file playing: Stop stops at 0", Start::kFilePlaying, stop, {"Stop", "SetCurrentPosition 0.000000"},
       [](const PlayerRig& r) { EXPECT_EQ(r.media.playState, PlayState::kStopped); }},
      {"file paused: Play resumes", Start::kFilePaused, play, {"Play"},
       [](const PlayerRig& r) { EXPECT_EQ(r.media.playState, PlayState::kPlaying); }},
      {"file paused: Pause does nothing", Start::kFilePaused, pause, {}, nullptr},
      {"file stopped: Play resumes the loaded file", Start::kFileStopped, play, {"Play"}, nullptr},
      {"file stopped: Stop goes to 0", Start::kFileStopped, stop, {"Stop", "SetCurrentPosition 0.000000"}, nullptr},
      {"nothing loaded: Play loads the current item", Start::kNothingLoaded, play, {"SetFileName a.mp3"},
       [](const PlayerRig& r) { EXPECT_EQ(r.media.playState, PlayState::kPlaying); }},
      {"nothing loaded: Pause does nothing", Start::kNothingLoaded, pause, {}, nullptr},
  };
  // Each row gets its own rig, so no flag or open device carries over from the row before.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PlayerRig rig;
    Arrange(rig, row.start);
    row.command(rig.transport);
    // Comparing the whole log also catches calls that should not happen; an empty list means the
    // devices are left alone.
    EXPECT_EQ(rig.log, row.calls);
    if (row.check) row.check(rig);
    // No row queues a draw, so this fails if a command outside shuffle mode asks for a random
    // number.
    EXPECT_FALSE(rig.ranOutOfDraws);
  }
}

// The current item is a file that already plays while the CD device is still open. Play closes the
// device but sends the media player nothing, so the file is not restarted.
TEST(Transport, PlayOfAFileClosesAnOpenCdDevice) {
  PlayerRig rig;
  rig.Add({"a.mp3"});
  rig.cd.OpenCdDevice();
  rig.media.SetFileName("a.mp3");
  rig.ClearLog();
  rig.transport.Play();
  EXPECT_EQ(rig.log, (std::vector<std::string>{"CloseCdDevice"}));
  EXPECT_EQ(rig.media.playState, PlayState::kPlaying);
}

TEST(Transport, PlayLoadsAfreshWhenTheListChangedUnderThePlayer) {
  PlayerRig rig;
  rig.Add({"a.mp3", "b.mp3"});
  rig.media.SetFileName("a.mp3");
  rig.media.Stop();
  rig.playlist.currentIndex = 1;
  // With this flag set, Play loads the current item instead of resuming the loaded one. It takes
  // b.mp3 at index 1, not the first item, and clears the flag so that a later Play can resume.
  rig.playlist.restartFromFirst = true;
  rig.ClearLog();
  rig.transport.Play();
  EXPECT_EQ(rig.log, (std::vector<std::string>{"SetFileName b.mp3"}));
  EXPECT_FALSE(rig.playlist.restartFromFirst);
}

TEST(Transport, PlayInShuffleMode) {
  // A stopped file first gets a shuffle pick (it may be the current one again) and loads it.
  PlayerRig rig;
  rig.Add({"a.mp3", "b.mp3", "c.mp3"});
  rig.state.repeatMode = RepeatMode::kShuffle;
  rig.media.SetFileName("a.mp3");
  rig.media.Stop();
  // A draw that the shuffle formula turns into index 2 of 3 items.
  rig.draws = {DrawFor(2, 3)};
  rig.ClearLog();
  rig.transport.Play();
  EXPECT_EQ(rig.playlist.currentIndex, 2);
  EXPECT_EQ(rig.log, (std::vector<std::string>{"SetFileName c.mp3"}));
  EXPECT_FALSE(rig.playlist.restartFromFirst);

  // A paused file resumes without a pick.
  rig.media.Pause();
  rig.ClearLog();
  rig.transport.Play();
  EXPECT_EQ(rig.log, (std::vector<std::string>{"Play"}));
  EXPECT_EQ(rig.playlist.currentIndex, 2);

  // The pick may land on a CD track, which then plays.
  PlayerRig cd;
  cd.Add({"a.mp3", "Track03.cda"});
  cd.state.repeatMode = RepeatMode::kShuffle;
  // Index 1 of 2 is the CD track, so the pick has to switch the player from file to CD mode.
  cd.draws = {DrawFor(1, 2)};
  cd.transport.Play();
  EXPECT_TRUE(cd.state.cdMode);
  EXPECT_EQ(cd.cd.mode, kMciModePlay);
}

TEST(Transport, PickShuffleIndexFormula) {
  struct Case { int r, n, index; };
  // The cases fit r * n / 32768 rounded down, for draws from 0 to 32767. With two items 16383
  // gives 32766 / 32768, index 0, and 16384 gives exactly 1. With five, 6553 gives 32765, still 0,
  // and 6554 gives 32770, so 1. The largest draw stays below n, so the index never runs past the
  // list.
  const Case cases[] = {
      {0, 5, 0}, {32767, 5, 4}, {32767, 1, 0}, {16383, 2, 0}, {16384, 2, 1}, {6554, 5, 1}, {6553, 5, 0},
  };
  for (const Case& c : cases) {
    PlayerRig rig;
    for (int i = 0; i < c.n; ++i) {
      std::string name = "f";  // built up in steps: GCC 12 at -O2 warns wrongly on "f" + s + ".mp3"
      name += std::to_string(i);
      name += ".mp3";
      rig.Add({name});
    }
    rig.draws = {c.r};
    EXPECT_EQ(rig.transport.PickShuffleIndex(false), c.index) << c.r << " of " << c.n;
  }
  // Avoiding the current index draws again.
  PlayerRig rig;
  rig.Add({"a.mp3", "b.mp3", "c.mp3"});
  rig.playlist.currentIndex = 1;
  // The first two draws give the current index 1 and are thrown away; the third gives 0 and is
  // taken. The empty queue afterwards shows that all three were used.
  rig.draws = {DrawFor(1, 3), DrawFor(1, 3), DrawFor(0, 3)};
  EXPECT_EQ(rig.transport.PickShuffleIndex(true), 0);
  EXPECT_TRUE(rig.draws.empty());
}

TEST(Transport, PreviousAndNextWrapAndStartTheItem) {
  struct Case {
    RepeatMode repeatMode;
    bool next;
    int from, to;
  };
  std::vector<Case> cases;
  // Repeating one item does not hold Previous and Next on it: in all three modes they move by one
  // and wrap, 0 back to 2 and 2 on to 0.
  for (RepeatMode mode : {RepeatMode::kNone, RepeatMode::kItem, RepeatMode::kList}) {
    cases.push_back({mode, false, 0, 2});
    cases.push_back({mode, true, 2, 0});
    cases.push_back({mode, true, 0, 1});
    cases.push_back({mode, false, 2, 1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.repeatMode)) + (c.next ? " next " : " previous ") + std::to_string(c.from));
    PlayerRig rig;
    rig.Add({"a.mp3", "b.mp3", "c.mp3"});
    rig.state.repeatMode = c.repeatMode;
    rig.playlist.currentIndex = c.from;
    // A file outside the list, so the check on the loaded path can pass only if the command really
    // loaded the new item.
    rig.media.SetFileName("x.mp3");
    rig.media.Pause();  // stopped or paused: the new item starts anyway
    if (c.next) rig.transport.Next(); else rig.transport.Previous();
    EXPECT_EQ(rig.playlist.currentIndex, c.to);
    // Stepping also scrolls the list to the new item, unlike a pick, which leaves topIndex alone.
    EXPECT_EQ(rig.playlist.topIndex, c.to);
    EXPECT_EQ(rig.media.loaded, rig.playlist.ItemAt(c.to).path);
    EXPECT_EQ(rig.media.playState, PlayState::kPlaying);
  }
}

TEST(Transport, PreviousAndNextInShuffleMode) {
  // One item: it starts again.
  PlayerRig one;
  one.Add({"a.mp3"});
  one.state.repeatMode = RepeatMode::kShuffle;
  // With a single item there is no other index to find, so drawing until the index differs would
  // never end. The item is started again without a draw.
  one.transport.Next();
  EXPECT_EQ(one.playlist.currentIndex, 0);
  EXPECT_EQ(one.media.loaded, "a.mp3");
  one.transport.Previous();
  EXPECT_EQ(one.media.loaded, "a.mp3");
  EXPECT_FALSE(one.ranOutOfDraws);  // no draw is made

  // Several: never the current one, even when the generator offers it first.
  PlayerRig rig;
  rig.Add({"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
  rig.state.repeatMode = RepeatMode::kShuffle;
  rig.playlist.currentIndex = 2;
  // Next starts at 2, so both draws of 2 are refused and 3 is taken. Previous then starts at 3,
  // refuses 3 and takes 0: in shuffle mode it picks anew and does not go back to item 2.
  rig.draws = {DrawFor(2, 4), DrawFor(2, 4), DrawFor(3, 4), DrawFor(3, 4), DrawFor(0, 4)};
  rig.transport.Next();
  EXPECT_EQ(rig.playlist.currentIndex, 3);
  rig.transport.Previous();
  EXPECT_EQ(rig.playlist.currentIndex, 0);
  EXPECT_EQ(rig.media.loaded, "a.mp3");
  EXPECT_FALSE(rig.ranOutOfDraws);
}

TEST(Transport, StepVariantStopsTheDriveBeforeANewTrackAndClosesItForAFile) {
  PlayerRig rig;
  rig.Add({"Track01.cda", "Track02.cda", "c.mp3"});
  rig.state.cdMode = true;
  rig.transport.Play();
  rig.ClearLog();
  rig.transport.Next();
  // The device is already open, so there is no OpenCdDevice. StopCd comes between silencing the
  // media player and playing the new range.
  EXPECT_EQ(rig.log, (std::vector<std::string>{"ApplyVolumeToCdLine", "ApplyMuteToCdLine", "Stop", "StopCd",
                                               "PlayCdRange " + Hex(Tmsf(2, 0, 0, 0)) + " " +
                                                   Hex(TrackEnd(2, 0x000504))}));
  rig.ClearLog();
  rig.transport.Next();
  // Going on to a file closes the device without a separate StopCd, and does so before the file is
  // loaded.
  EXPECT_EQ(rig.log, (std::vector<std::string>{"CloseCdDevice", "SetFileName c.mp3"}));
  EXPECT_FALSE(rig.state.cdMode);
}

TEST(Transport, PickVariant) {
  // A media file after closing an open CD device; a CD track without stopping the device first.
  PlayerRig rig;
  rig.Add({"Track01.cda", "b.mp3", "Track02.cda"});
  rig.playlist.currentIndex = 0;
  rig.transport.Play();
  rig.playlist.currentIndex = 2;
  rig.ClearLog();
  rig.transport.StartItem(Transport::StartVariant::kPick);
  // The same calls as a step to another track, but without StopCd: the new range is played
  // straight over the running one.
  EXPECT_EQ(rig.log, (std::vector<std::string>{"ApplyVolumeToCdLine", "ApplyMuteToCdLine", "Stop",
                                               "PlayCdRange " + Hex(Tmsf(2, 0, 0, 0)) + " " +
                                                   Hex(TrackEnd(2, 0x000504))}));
  EXPECT_EQ(rig.playlist.topIndex, 0);  // the pick leaves the scroll position
  // Set by hand to show that starting a file drops a pause left from the CD; otherwise the flag
  // would outlive the track it belongs to.
  rig.state.cdPaused = true;
  rig.playlist.currentIndex = 1;
  rig.ClearLog();
  rig.transport.StartItem(Transport::StartVariant::kPick);
  EXPECT_EQ(rig.log, (std::vector<std::string>{"CloseCdDevice", "SetFileName b.mp3"}));
  EXPECT_FALSE(rig.state.cdPaused);
}

TEST(Transport, PauseThenPlayResumesACdTrackAndStopThenPlayRestartsIt) {
  PlayerRig rig;
  rig.Add({"Track03.cda"});
  rig.transport.Play();
  // Moves the drive to 1:07, frame 30. Pause has to save this to the frame, since the resumed
  // range starts at exactly this position.
  rig.cd.position = Tmsf(3, 1, 7, 30);
  rig.transport.Pause();
  EXPECT_NE(rig.cd.mode, kMciModePlay);
  rig.ClearLog();
  rig.transport.Play();
  EXPECT_TRUE(Logged(rig, "PlayCdRange " + Hex(Tmsf(3, 1, 7, 30)) + " " + kTrack3End));
  // Stop forgets the saved position and closes the device, so the next Play opens it again and
  // starts at 0:00 of the track.
  rig.transport.Stop();
  EXPECT_EQ(rig.cd.DeviceId(), 0u);
  rig.ClearLog();
  rig.transport.Play();
  EXPECT_TRUE(Logged(rig, "OpenCdDevice"));
  EXPECT_TRUE(Logged(rig, "PlayCdRange " + kTrack3Start + " " + kTrack3End));
}

// Without a drive the open fails and no range may be played, but the player still enters CD mode,
// drops the pause and hides the picture. Next can then move on through the list as usual.
TEST(Transport, AFailedCdOpenSkipsTheDeviceButSetsTheFlags) {
  PlayerRig rig;
  rig.Add({"Track03.cda", "Track04.cda"});
  rig.cd.drivePresent = false;
  rig.state.cdPaused = true;
  rig.transport.Play();
  EXPECT_TRUE(rig.state.cdMode);
  EXPECT_FALSE(rig.state.cdPaused);
  EXPECT_TRUE(rig.state.videoHidden);
  rig.transport.Next();
  EXPECT_EQ(rig.playlist.currentIndex, 1);
  // rfind with position 0 looks only at the start of the text, so npos means the entry is not a
  // PlayCdRange call, whatever its arguments.
  for (const auto& call : rig.log) EXPECT_EQ(call.rfind("PlayCdRange", 0), std::string::npos) << call;
}

TEST(Transport, ForwardAndBackwardOnACdTrack) {
  struct Case {
    bool forward;
    int m, s;        // position
    uint32_t length; // MSF
    int wantM, wantS;
  };
  // A step is 20 seconds, carried across minutes and held within the track. 0:50 forward is 1:10
  // and 1:15 back is 0:55. 3:50 forward would be 4:10 but stops at the length 4:05, and 0:15 back
  // stops at 0:00. The length 0x0A04 is 4:10.
  const Case cases[] = {
      {true, 3, 50, 0x0504, 4, 5},   // 3:50 of 4:05: the end
      {true, 3, 30, 0x0A04, 3, 50},  // 3:30 of 4:10
      {true, 0, 50, 0x0A04, 1, 10},
      {true, 4, 0, 0x0A04, 4, 10},   // exactly at the length
      {false, 0, 15, 0x0A04, 0, 0},
      {false, 1, 15, 0x0A04, 0, 55},
      {false, 0, 20, 0x0A04, 0, 0},
      {false, 2, 40, 0x0A04, 2, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.forward ? "forward " : "backward ") + std::to_string(c.m) + ":" + std::to_string(c.s));
    PlayerRig rig;
    rig.Add({"Track07.cda"}, 0, c.length);
    rig.transport.Play();
    // Frame 33 is there to be dropped: the new position is expected on the whole second.
    rig.cd.position = Tmsf(7, c.m, c.s, 33);
    rig.ClearLog();
    if (c.forward) rig.transport.Forward(); else rig.transport.Backward();
    // A step is one new PlayCdRange from the new position to the track's end, with no stop or
    // reopening in between.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"PlayCdRange " + Hex(Tmsf(7, c.wantM, c.wantS, 0)) + " " +
                                                 Hex(TrackEnd(7, c.length))}));
  }
}

TEST(Transport, ForwardAndBackwardOnAPausedOrIdleCdTrackDoNothing) {
  PlayerRig rig;
  rig.Add({"Track07.cda"});
  rig.state.cdMode = true;
  rig.transport.Forward();  // device closed
  rig.transport.Play();
  // A step on a CD works by playing a range, so without a check for the pause it would set the
  // paused disc going again.
  rig.transport.Pause();
  rig.ClearLog();
  rig.transport.Forward();
  rig.transport.Backward();
  EXPECT_TRUE(rig.log.empty());
}

TEST(Transport, ForwardOnACdTrackAfterTheListWasClearedUsesTheDetachedItem) {
  PlayerRig rig;
  rig.Add({"Track07.cda"}, 0, 0x0A04);
  rig.transport.Play();
  // The track goes on playing although the list no longer holds it. Its number and length must
  // therefore come from the detached item: 3:55 plus 20 seconds is held at 4:10, and the range
  // still ends where track 7 does.
  rig.playlist.ClearList();
  rig.cd.position = Tmsf(7, 3, 55, 0);
  rig.ClearLog();
  rig.transport.Forward();
  EXPECT_EQ(rig.log, (std::vector<std::string>{"PlayCdRange " + Hex(Tmsf(7, 4, 10, 0)) + " " +
                                               Hex(TrackEnd(7, 0x0A04))}));
}

TEST(Transport, ForwardAndBackwardOnAFileStepInEveryState) {
  for (PlayState state : {PlayState::kStopped, PlayState::kPaused, PlayState::kPlaying, PlayState::kNothingOpen}) {
    PlayerRig rig;
    rig.Add({"a.mp3"});
    // Set directly, without a call on the player, so the log needs no clearing before the steps.
    rig.media.playState = state;
    rig.transport.Forward();
    rig.transport.Backward();
    // For a file only the direction is passed on; Transport does not look at the play state first,
    // even when nothing is open.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"StepPosition forward", "StepPosition back"})) << static_cast<int>(state);
  }
}

TEST(Transport, EmptyPlaylistDoesNothing) {
  PlayerRig rig;
  rig.media.SetFileName("left.mp3");  // still loaded after a Clear
  // A stopped, loaded file is what Play would normally resume, so the empty log shows that the
  // empty list is what holds it back.
  rig.media.Stop();
  rig.ClearLog();
  rig.transport.Play();
  rig.transport.Previous();
  rig.transport.Next();
  rig.transport.Forward();
  rig.transport.Backward();
  EXPECT_TRUE(rig.log.empty());
  // Stop still stops, and hides the picture.
  rig.media.windowShown = true;
  rig.state.videoHidden = false;
  rig.transport.Stop();
  EXPECT_FALSE(rig.media.windowShown);
  EXPECT_TRUE(rig.state.videoHidden);
}

TEST(Transport, RepeatCycles) {
  PlayerRig rig;
  std::vector<RepeatMode> seen;
  // Five calls go once round the four modes and one further, which covers the wrap from kNone back
  // to kItem.
  for (int i = 0; i < 5; ++i) {
    rig.transport.Repeat();
    seen.push_back(rig.state.repeatMode);
  }
  EXPECT_EQ(seen, (std::vector<RepeatMode>{RepeatMode::kItem, RepeatMode::kList, RepeatMode::kShuffle,
                                           RepeatMode::kNone, RepeatMode::kItem}));
  EXPECT_TRUE(rig.log.empty());
}

TEST(Transport, CapitalCdaIsAMediaFile) {
  PlayerRig rig;
  // Only the lower-case .cda ending marks a CD track, so this path goes to the media player and CD
  // mode stays off.
  rig.Add({"track05.CDA"});
  rig.transport.Play();
  EXPECT_FALSE(rig.state.cdMode);
  EXPECT_EQ(rig.log, (std::vector<std::string>{"SetFileName track05.CDA"}));
}

TEST(Transport, SyncVideoWindowFollowsThePicture) {
  PlayerRig rig;
  rig.Add({"movie.mkv", "song.mp3"});
  // A width above zero gives the movie a picture. The song has none, so stepping to it must hide
  // the window the movie opened.
  rig.media.files["movie.mkv"].width = 320;
  rig.transport.Play();
  EXPECT_TRUE(rig.media.windowShown);
  EXPECT_FALSE(rig.state.videoHidden);
  rig.transport.Next();
  EXPECT_FALSE(rig.media.windowShown);
  EXPECT_TRUE(rig.state.videoHidden);
}

}  // namespace
}  // namespace quimbo

namespace quimbo {
namespace {

// What play/pause keys decide on: whether the current item sounds now.
TEST(Transport, PlayingTellsWhetherTheCurrentItemSounds) {
  // Neither CD mode nor an open device is enough to count as playing: the closed and the idle
  // drive both give false.
  const std::pair<Start, bool> cases[] = {
      {Start::kCdClosed, false},    {Start::kCdPlaying, true},    {Start::kCdPaused, false},
      {Start::kCdPausedClosed, false}, {Start::kCdOpenIdle, false}, {Start::kFilePlaying, true},
      {Start::kFilePaused, false},  {Start::kFileStopped, false}, {Start::kNothingLoaded, false},
  };
  for (const auto& [start, playing] : cases) {
    PlayerRig rig;
    Arrange(rig, start);
    EXPECT_EQ(rig.transport.Playing(), playing) << int(start);
  }
}

// A file the media player cannot open is kept to be named on the face; one that opens is not.
TEST(Transport, AFileThatCannotBeOpenedIsKeptForTheFace) {
  PlayerRig rig;
  rig.Add({"a.mp3", "gone.mp3"});
  rig.media.unplayable = {"gone.mp3"};
  rig.transport.StartItem(Transport::StartVariant::kPick);
  // The file that opened leaves the count at 0, so the value checked after Next can only come from
  // the failed one.
  EXPECT_EQ(rig.state.cannotPlayPasses, 0);
  rig.transport.Next();
  EXPECT_EQ(rig.state.cannotPlayPath, "gone.mp3");
  // The path is kept together with a full count of passes, set at the moment the load fails.
  EXPECT_EQ(rig.state.cannotPlayPasses, kCannotPlayPasses);
}

}  // namespace
}  // namespace quimbo
