#include "playback/timer_rest.h"

namespace quimbo {

bool TimerRest::AfterPass(const PassState& s) {
  if (state_ != State::kRunning) return false;
  const bool busy = s.playing || s.recording || s.cdPolling || s.controlHeld || s.timed;
  quiet_ = busy ? 0 : quiet_ + 1;
  if (quiet_ < kQuietPasses) return false;
  state_ = State::kResting;
  return true;
}

bool TimerRest::Wake(Event) {
  // Every event can change what the face shows; while running, the quiet passes start over.
  quiet_ = 0;
  if (state_ != State::kResting) return false;
  state_ = State::kRunning;
  return true;
}

}  // namespace quimbo
