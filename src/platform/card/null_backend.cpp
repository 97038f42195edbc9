// Threading: see null_backend.h. The rendering thread is started by Open and joined by Close.
#include "platform/card/null_backend.h"

#include <algorithm>
#include <chrono>

namespace quimbo::card {

NullBackend::NullBackend(Config config)
    : config_(config), available_(config.available), speed_(config.speed) {}

NullBackend::~NullBackend() { Close(); }

bool NullBackend::Open(AudioSink& sink, int /*rate*/) {
  Close();
  if (!available_.load()) return false;
  lost_.store(false);
  stop_.store(false);
  opens_.fetch_add(1);
  thread_ = std::thread([this, &sink] { Run(&sink); });
  return true;
}

void NullBackend::Close() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

std::vector<float> NullBackend::Captured() const {
  std::lock_guard<std::mutex> lock(captureMu_);
  return captured_;
}

void NullBackend::Run(AudioSink* sink) {
  using Clock = std::chrono::steady_clock;
  std::vector<float> block(static_cast<size_t>(config_.blockFrames) * 2);
  auto next = Clock::now();
  // Unpaced, the sleep while nothing is ready adapts so that a wake finds several blocks: longer
  // while wakes find few, shorter when they find many (the producer may then be waiting).
  auto idle = std::chrono::microseconds(100);
  int blocksThisWake = 0;
  while (!stop_.load()) {
    if (lost_.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (config_.unpaced) {
      if (!sink->HasAudioReady()) {
        if (blocksThisWake <= 4) {
          idle = std::min(idle * 2, std::chrono::microseconds(2000));
        } else if (blocksThisWake >= 16) {
          idle = std::max(idle / 2, std::chrono::microseconds(50));
        }
        blocksThisWake = 0;
        std::this_thread::sleep_for(idle);
        continue;
      }
      ++blocksThisWake;
    } else {
      const double speed = std::max(0.01, speed_.load());
      next += std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(config_.blockFrames / (config_.rate * speed)));
      const auto now = Clock::now();
      if (next < now - std::chrono::milliseconds(200)) next = now;  // do not race to catch up
      std::this_thread::sleep_until(next);
    }
    sink->Render(block.data(), config_.blockFrames, config_.latencyFrames);
    rendered_.fetch_add(config_.blockFrames);
    if (config_.capture) {
      std::lock_guard<std::mutex> lock(captureMu_);
      captured_.insert(captured_.end(), block.begin(), block.end());
    }
  }
}

}  // namespace quimbo::card
