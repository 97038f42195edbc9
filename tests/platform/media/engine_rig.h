// What the media tests share: an event log standing in for the UI thread's queue, and cards
// over the null device or SDL's disk driver.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/card/null_backend.h"
#include "platform/card/sdl_backend.h"
#include "platform/card/sound_card.h"
#include "platform/media/media_engine.h"
#include "null_card.h"
#include "test_media.h"

namespace quimbo::media::test {

using namespace std::chrono_literals;

class EventLog {
 public:
  EventPoster Poster() {
    return [this](const EngineEvent& e) {
      std::lock_guard<std::mutex> lock(mu_);
      events_.push_back(e);
      cv_.notify_all();
    };
  }
  // End-of-stream events; with a serial, only those a receiver would keep.
  int Ends(uint64_t serial = 0) const {
    std::lock_guard<std::mutex> lock(mu_);
    int n = 0;
    for (const auto& e : events_) {
      n += e.kind == EngineEvent::Kind::kEndOfStream && (serial == 0 || e.serial == serial);
    }
    return n;
  }
  bool WaitForEnd(std::chrono::milliseconds limit = 8000ms) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, limit, [&] {
      for (const auto& e : events_) {
        if (e.kind == EngineEvent::Kind::kEndOfStream) return true;
      }
      return false;
    });
  }
  std::vector<EngineEvent> All() const {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    events_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<EngineEvent> events_;
};

inline std::shared_ptr<card::SoundCard> NullCard(card::NullBackend** backend = nullptr,
                                                 card::NullBackend::Config config = {}) {
  auto b = std::make_unique<card::NullBackend>(config);
  if (backend) *backend = b.get();
  return std::make_shared<card::SoundCard>(std::move(b));
}

// SDL's disk driver writing into a file. It paces itself at the device's real rate: with no
// delay at all it would take sound faster than any decoder makes it, and pad the rest with
// silence.
class DiskCard {
 public:
  explicit DiskCard(const testmedia::TempDir& dir)
      : out_(dir.File("out.raw")), delay_("SDL_DISKAUDIODELAY", nullptr) {
    card = std::make_shared<card::SoundCard>(std::make_unique<card::SdlBackend>());
  }
  // Closes the device and reads what it played.
  testmedia::Audio Finish() {
    const int rate = card->Rate();
    card.reset();
    return out_.Read(rate, 2);
  }
  std::shared_ptr<card::SoundCard> card;

 private:
  testmedia::DiskAudioOutput out_;
  testmedia::ScopedEnv delay_;
};

using testmedia::WaitUntil;

}  // namespace quimbo::media::test
