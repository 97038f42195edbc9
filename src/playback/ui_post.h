// Posting to the UI thread for an object that may be gone when the post runs: engine and CD
// threads report through it, and a report that arrives after its receiver was destroyed is
// dropped instead of touching freed memory.
//
// Threading: Post from any thread; the posted function runs on the UI thread. The receiver is
// made, disconnected and destroyed on the UI thread, so checking it there cannot race.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>
#include <utility>

namespace quimbo {

template <class Owner>
class UiReceiver {
 public:
  // What other threads keep: copyable, and harmless once the owner is gone.
  class Handle {
   public:
    // Queues fn(owner) to the UI thread; it does not run if the owner is gone by then, or
    // there is no application to run it.
    template <class Fn>
    void Post(Fn fn) const {
      QCoreApplication* app = QCoreApplication::instance();
      if (!app) return;
      QMetaObject::invokeMethod(
          app,
          [weak = weak_, fn = std::move(fn)]() mutable {
            const std::shared_ptr<Owner*> cell = weak.lock();
            if (cell && *cell) fn(**cell);
          },
          Qt::QueuedConnection);
    }

   private:
    friend class UiReceiver;
    explicit Handle(std::weak_ptr<Owner*> weak) : weak_(std::move(weak)) {}
    std::weak_ptr<Owner*> weak_;
  };

  explicit UiReceiver(Owner* owner) : cell_(std::make_shared<Owner*>(owner)) {}
  ~UiReceiver() { Disconnect(); }
  UiReceiver(const UiReceiver&) = delete;
  UiReceiver& operator=(const UiReceiver&) = delete;

  Handle handle() const { return Handle(cell_); }
  template <class Fn>
  void Post(Fn fn) const {
    handle().Post(std::move(fn));
  }
  // From here on nothing posted reaches the owner (for an owner that tears down in steps).
  void Disconnect() { *cell_ = nullptr; }

 private:
  std::shared_ptr<Owner*> cell_;
};

}  // namespace quimbo
