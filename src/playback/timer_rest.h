// TimerRest: whether the face's timer pass may stop, and when it must start again. An idle
// program should not wake several times a second to draw what is already on the face, so the
// pass rests once nothing plays or records, no CD listing is asked for, no control is being
// dragged and nothing shown is timed. Every way a user or the system can change what the face
// shows wakes it: the next passes then draw and tell the desktop as before. Resting, the face
// keeps what it showed (the seek bar's note stands still until something plays).
//
// Whatever changes the face by time alone (a message that goes after a while) must count as
// `timed` (a scrolling title and the turning note stand still instead), and whatever changes it
// from outside the UI thread's events must wake it, or it would freeze while the pass rests.
// Plain logic, UI thread only.
#pragma once

namespace quimbo {

class TimerRest {
 public:
  // Idle passes in a row before the pass rests: the last event's change is drawn by the first;
  // the second is the margin for a change it started (a list replaced redraws on the next pass).
  static constexpr int kQuietPasses = 2;

  // What keeps the pass running whatever it drew.
  struct PassState {
    bool playing = false;     // a file or a CD track plays
    bool recording = false;   // the recorder holds its device
    bool cdPolling = false;   // the CD listing is asked for (the poll runs in the pass)
    bool controlHeld = false; // a thumb or the scrollbar is being dragged
    bool timed = false;       // something shown goes or changes after a number of passes
  };
  enum class Event { kCommand, kPointer, kKey, kDrop, kDeviceNotification, kMixerChange, kDesktop };

  // The timer was started (start-up) or stopped for good (tear-down: no event starts it again).
  void Started() { state_ = State::kRunning, quiet_ = 0; }
  void Stopped() { state_ = State::kOff; }
  // After a pass: true when the timer is to stop now.
  bool AfterPass(const PassState& s);
  // True when the timer is to start again now (it was resting).
  bool Wake(Event event);
  bool Resting() const { return state_ == State::kResting; }

 private:
  enum class State { kOff, kRunning, kResting };
  State state_ = State::kOff;
  int quiet_ = 0;
};

}  // namespace quimbo
