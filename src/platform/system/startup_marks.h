// Start-up marks, read by the start-up benchmark. With QUIMBO_MAPPED_MARK set, the program prints
// the wall-clock time in nanoseconds of its main() ("quimbo-main N"), of its window's first
// expose ("quimbo-mapped N") and of each end of measuring the files it was given
// ("quimbo-measured N") to stderr, and with the value "quit" closes after the first expose.
// With QUIMBO_BUSY_MARK set, it prints the longest stretch the UI thread spent away from its
// event loop, as a 2 ms timer sees it: "quimbo-busiest-start NS" for start-up up to the timer's
// first run, then "quimbo-busiest NS" at each new longest one after it. Without the variables nothing is printed or watched.
// UI thread only.
#pragma once

#include <functional>

class QWindow;

namespace quimbo::system {

// At the start of main(), before Qt starts.
void MarkProgramStart();
// Marks the first expose of window; then runs close when the benchmark asked to quit.
void MarkFirstExpose(QWindow* window, std::function<void()> close);
// The files given at start-up (or handed over) have all been measured.
void MarkMeasured();
// Once the application exists: watches the UI thread's stretches away from its event loop.
void WatchBusiestStretch();

}  // namespace quimbo::system
