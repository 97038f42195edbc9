// Watches the drive on a thread of its own, so that nobody else waits on it: a real drive's
// status can take seconds while a disc spins up. Everyone else reads the state the watcher last
// saw, stamped with a serial that grows whenever that state changes, and the disc serial, which
// grows whenever the disc in the drive changes or goes away.
//
// Threading: the watcher thread alone calls the Looker. State, Serial, DiscSerial and
// WaitFirstLook may be called from any thread; they never wait on the drive. mu_ guards state_
// and firstLookDone_; the serials are atomics written under mu_.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/cdrom/disc.h"

namespace quimbo::cdrom {

struct WatchedState {
  uint64_t serial = 0;      // 0: not looked at yet
  uint64_t discSerial = 0;  // the disc this state shows; 0 with no disc
  DriveState drive;
};

class DriveWatcher {
 public:
  using Looker = std::function<DriveState()>;
  struct Options {
    std::chrono::milliseconds interval{250};       // between looks while a drive is there
    std::chrono::milliseconds noDriveInterval{2000};  // between looks for a drive that is not there
  };
  DriveWatcher(Looker looker, Options options);
  explicit DriveWatcher(Looker looker) : DriveWatcher(std::move(looker), Options{}) {}
  ~DriveWatcher();
  DriveWatcher(const DriveWatcher&) = delete;
  DriveWatcher& operator=(const DriveWatcher&) = delete;

  WatchedState State() const;
  uint64_t Serial() const { return serial_.load(std::memory_order_acquire); }
  uint64_t DiscSerial() const { return discSerial_.load(std::memory_order_acquire); }
  // Waits at most `limit` for the first look to finish; true when it has.
  bool WaitFirstLook(std::chrono::milliseconds limit) const;
  // Asks for a look now instead of at the end of the interval.
  void LookSoon();

 private:
  void Run();

  Looker looker_;
  const Options options_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  WatchedState state_;
  bool firstLookDone_ = false;
  bool quit_ = false;
  bool soon_ = false;
  std::atomic<uint64_t> serial_{0};
  std::atomic<uint64_t> discSerial_{0};
  uint64_t nextDisc_ = 0;  // watcher thread only
  std::thread thread_;
};

}  // namespace quimbo::cdrom
