// When the face's timer pass rests and what starts it again.
#include "playback/timer_rest.h"

#include <gtest/gtest.h>

#include <string>

namespace quimbo {
namespace {

using S = TimerRest::PassState;
using E = TimerRest::Event;

// Passes in the same state: does the timer stop, and after how many?
TEST(TimerRest, RestsOnlyWhenNothingRunsOrIsTimed) {
  // Ten passes are tried at most, so the idle row passes only when kQuietPasses is ten or less.
  // Zero stands for "never stopped", which the busy rows expect.
  const struct {
    std::string name;
    S state;
    bool rests;
  } cases[] = {
      {"idle", {}, true},
      {"playing", {.playing = true}, false},
      {"recording", {.recording = true}, false},
      {"CD listing asked for", {.cdPolling = true}, false},
      {"a thumb being dragged", {.controlHeld = true}, false},
      {"a notice on show", {.timed = true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimerRest rest;
    rest.Started();
    int stoppedAt = 0;
    for (int pass = 1; pass <= 10 && stoppedAt == 0; ++pass) {
      if (rest.AfterPass(c.state)) stoppedAt = pass;
    }
    // For the idle row the stop must come at exactly kQuietPasses, neither sooner nor later.
    EXPECT_EQ(stoppedAt, c.rests ? TimerRest::kQuietPasses : 0);
    EXPECT_EQ(rest.Resting(), c.rests);
  }
}

TEST(TimerRest, ABusyPassStartsTheIdleCountOver) {
  TimerRest rest;
  rest.Started();
  // One idle pass short of resting. If the busy pass below did not reset the count, the very next
  // idle pass would already rest.
  for (int i = 1; i < TimerRest::kQuietPasses; ++i) EXPECT_FALSE(rest.AfterPass({}));
  EXPECT_FALSE(rest.AfterPass({.playing = true}));
  for (int i = 1; i < TimerRest::kQuietPasses; ++i) EXPECT_FALSE(rest.AfterPass({}));
  EXPECT_TRUE(rest.AfterPass({}));
}

TEST(TimerRest, EveryEventWakesAResting) {
  const E events[] = {E::kCommand, E::kPointer, E::kKey, E::kDrop, E::kDeviceNotification, E::kMixerChange, E::kDesktop};
  for (E e : events) {
    SCOPED_TRACE(int(e));
    TimerRest rest;
    rest.Started();
    // Runs idle passes until the timer rests, since Wake has something to start only then.
    while (!rest.AfterPass({})) {
    }
    ASSERT_TRUE(rest.Resting());
    EXPECT_TRUE(rest.Wake(e));  // start the timer
    EXPECT_FALSE(rest.Resting());
    EXPECT_FALSE(rest.Wake(e));  // already running: nothing to start
    // Woken, it runs its idle passes again before resting.
    for (int i = 1; i < TimerRest::kQuietPasses; ++i) EXPECT_FALSE(rest.AfterPass({}));
    EXPECT_TRUE(rest.AfterPass({}));
  }
}

TEST(TimerRest, AnEventWhileRunningPutsOffTheRest) {
  TimerRest rest;
  rest.Started();
  for (int i = 1; i < TimerRest::kQuietPasses; ++i) EXPECT_FALSE(rest.AfterPass({}));
  // Wake returns false because the timer still runs, yet it resets the idle count. Without that
  // the next pass would be the last quiet one and return true.
  EXPECT_FALSE(rest.Wake(E::kPointer));
  EXPECT_FALSE(rest.AfterPass({}));
}

TEST(TimerRest, NeitherRestsNorWakesBeforeStartUpOrAfterTearDown) {
  TimerRest before;
  EXPECT_FALSE(before.AfterPass({}));
  EXPECT_FALSE(before.Wake(E::kCommand));
  TimerRest after;
  after.Started();
  while (!after.AfterPass({})) {
  }
  // Stopped also ends a rest already reached, so a late event finds nothing to start again.
  after.Stopped();
  EXPECT_FALSE(after.Wake(E::kCommand));
  EXPECT_FALSE(after.Resting());
}

}  // namespace
}  // namespace quimbo
