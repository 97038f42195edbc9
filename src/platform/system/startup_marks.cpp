#include "platform/system/startup_marks.h"

#include <QEvent>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>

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

}  // namespace quimbo::system
