// Runs the Qt event loop until a condition holds, for whole-program tests: the program's timer
// passes, queued engine events and dialogs all move while it waits.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

namespace quimbo {

// False when `done` never held within `limitMs` (the test then fails instead of hanging).
template <typename Done>
bool RunUntil(Done done, int limitMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace quimbo
