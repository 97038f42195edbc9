/*
 * Polls the drive on one thread and publishes what it finds: Run calls the looker with mu_
 * released, compares the answer with the stored state and, on a difference, replaces it and moves
 * the serials on under the lock. LookSoon and the destructor cut the wait between looks short
 * through cv_.
 */
#include "platform/cdrom/drive_watcher.h"

namespace quimbo::cdrom {

DriveWatcher::DriveWatcher(Looker looker, Options options) : looker_(std::move(looker)), options_(options) {
  thread_ = std::thread([this] { Run(); });
}

DriveWatcher::~DriveWatcher() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    quit_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

WatchedState DriveWatcher::State() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_;
}

bool DriveWatcher::WaitFirstLook(std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, limit, [&] { return firstLookDone_; });
}

void DriveWatcher::LookSoon() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    soon_ = true;
  }
  cv_.notify_all();
}

void DriveWatcher::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!quit_) {
    lock.unlock();
    DriveState seen = looker_();  // may block: no lock held
    lock.lock();
    const bool changed = !firstLookDone_ || !(seen == state_.drive);
    if (changed) {
      // A new disc when one appears or its contents differ from the one before.
      const bool sameDisc = seen.mediaPresent && state_.drive.mediaPresent && seen.tracks == state_.drive.tracks;
      if (!seen.mediaPresent) {
        state_.discSerial = 0;
      } else if (!sameDisc) {
        // Counted apart from state_.discSerial, which drops to 0 with no disc: a disc put in,
        // taken out and put back gives 1, 0, 2, so the return counts as a new disc.
        state_.discSerial = ++nextDisc_;
      }
      state_.drive = std::move(seen);
      state_.serial = serial_.load(std::memory_order_relaxed) + 1;
      serial_.store(state_.serial, std::memory_order_release);
      discSerial_.store(state_.discSerial, std::memory_order_release);
    }
    firstLookDone_ = true;
    cv_.notify_all();
    const auto wait = state_.drive.driveFound ? options_.interval : options_.noDriveInterval;
    cv_.wait_for(lock, wait, [&] { return quit_ || soon_; });
    // Cleared after the wait, not before it, so a LookSoon that comes during a look makes the wait
    // return at once.
    soon_ = false;
  }
}

}  // namespace quimbo::cdrom
