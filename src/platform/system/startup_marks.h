// Start-up marks, read by the start-up benchmark. With QUIMBO_MAPPED_MARK set, the program prints
// the wall-clock time in nanoseconds of its main() ("quimbo-main N") and of its window's first
// expose ("quimbo-mapped N") to stderr, and with the value "quit" closes after the first expose.
// Without the variable nothing is printed or watched. UI thread only.
#pragma once

#include <functional>

class QWindow;

namespace quimbo::system {

// At the start of main(), before Qt starts.
void MarkProgramStart();
// Marks the first expose of window; then runs close when the benchmark asked to quit.
void MarkFirstExpose(QWindow* window, std::function<void()> close);

}  // namespace quimbo::system
