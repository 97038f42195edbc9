#include "platform/system/startup_marks.h"

#include <QCoreApplication>
#include <QTimer>
#include <QEvent>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <memory>

namespace quimbo::system {

namespace {

constexpr const char* kMarkVariable = "QUIMBO_MAPPED_MARK";

void PrintMark(const char* name) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::fprintf(stderr, "%s %lld\n", name, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stderr);
}

// Watches one window until its first expose, then goes.
class ExposeWatch : public QObject {
 public:
  ExposeWatch(QWindow* window, std::function<void()> close) : QObject(window), window_(window), close_(std::move(close)) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
      window_->removeEventFilter(this);
      PrintMark("quimbo-mapped");
      const char* value = std::getenv(kMarkVariable);
      if (value && std::strcmp(value, "quit") == 0 && close_) close_();
      deleteLater();
    }
    return false;
  }

 private:
  QWindow* window_;
  std::function<void()> close_;
};

}  // namespace

void MarkProgramStart() {
  if (std::getenv(kMarkVariable)) PrintMark("quimbo-main");
}

void MarkFirstExpose(QWindow* window, std::function<void()> close) {
  if (!window || !std::getenv(kMarkVariable)) return;
  new ExposeWatch(window, std::move(close));
}

void MarkMeasured() {
  if (std::getenv(kMarkVariable)) PrintMark("quimbo-measured");
}

void WatchBusiestStretch() {
  if (!std::getenv("QUIMBO_BUSY_MARK") || !QCoreApplication::instance()) return;
  // A timer due every 2 ms runs late by as long as the UI thread was away from its loop: the
  // longest gap between its runs, less its period, is the longest stretch (to a period or so).
  using Clock = std::chrono::steady_clock;
  constexpr int kPeriodMs = 2;
  struct Stretch {
    Clock::time_point last = Clock::now();
    long long longest = -1;  // -1: start-up has not let the timer run yet
  };
  auto stretch = std::make_shared<Stretch>();
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, [stretch] {
    const Clock::time_point now = Clock::now();
    const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - stretch->last).count();
    stretch->last = now;
    const long long late = std::max(0LL, ns - kPeriodMs * 1000000LL);
    if (stretch->longest < 0) {
      std::fprintf(stderr, "quimbo-busiest-start %lld\n", ns);
      stretch->longest = 0;
    } else if (late > stretch->longest) {
      stretch->longest = late;
      std::fprintf(stderr, "quimbo-busiest %lld\n", late);
    } else {
      return;
    }
    std::fflush(stderr);
  });
  timer->start(kPeriodMs);
}

}  // namespace quimbo::system
