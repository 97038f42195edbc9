// Quit signals: a logout (SIGTERM, then SIGHUP), Ctrl+C (SIGINT) or `kill`. The first one caught
// runs the program's own close on the UI thread. A later one within two seconds is the same
// request sent twice (`timeout` signals the program and then its group; a logout's SIGHUP follows
// its SIGTERM) and changes nothing; a later one after that ends the program at once, should the
// close hang, unless it arrives while a HoldQuitSignals is alive (the closing save): then it
// ends the program as soon as the hold ends, so that no save is cut off halfway.
//
// Threading: the handler only stores the signal and writes one byte to a pipe; everything else
// runs on the UI thread.
#pragma once

#include <functional>

namespace quimbo::system {

// Installs the handler. onQuit runs once, on the UI thread, from whatever event loop is running
// when the first signal arrives (which may be a dialog's or a nested one).
void CatchQuitSignals(std::function<void()> onQuit);

// The first quit signal caught, or 0. A loop of a command's own checks it and stops.
int CaughtQuitSignal();

// After tear-down: ends the program by the signal caught, if any (returns when there is none).
void EndByCaughtQuitSignal();

// While alive, a further quit signal waits until the hold ends. Holds nest; UI thread only.
class HoldQuitSignals {
 public:
  HoldQuitSignals();
  ~HoldQuitSignals();
  HoldQuitSignals(const HoldQuitSignals&) = delete;
  HoldQuitSignals& operator=(const HoldQuitSignals&) = delete;
};

}  // namespace quimbo::system
