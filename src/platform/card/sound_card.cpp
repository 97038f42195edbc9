// Threading: see sound_card.h. The service thread is the only one that opens, closes or polls
// the backend, and the only one rendering while the card runs on its own clock; it opens the
// backend only while it is not rendering itself, and closes it (which stops the backend's
// rendering thread) before it renders again, so exactly one thread renders at a time.
#include "platform/card/sound_card.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/card/null_backend.h"
#include "platform/card/sdl_backend.h"

namespace quimbo::card {

SoundCard::SoundCard(std::unique_ptr<OutputBackend> backend, CardOptions options)
    : backend_(std::move(backend)), options_(options) {
  rate_ = backend_->PreferredRate();
  unpaced_ = backend_->Unpaced();
  dsp_.Configure(rate_, kChannels);
  for (auto& v : voices_) v = std::make_unique<WaveOutVoice>(options_.voiceCapacityFrames);
  for (auto& u : inUse_) u.store(false);
  clockBuffer_.resize(static_cast<size_t>(std::max(64, options_.clockBlockFrames)) * kChannels);
  service_ = std::thread([this] { Service(); });
}

SoundCard::~SoundCard() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    quit_ = true;
  }
  wake_.notify_all();
  service_.join();
  backend_->Close();
}

std::shared_ptr<SoundCard> SoundCard::Shared() {
  static std::mutex mu;
  static std::shared_ptr<SoundCard> card;
  std::lock_guard<std::mutex> lock(mu);
  if (!card) {
    const char* env = std::getenv("QUIMBO_AUDIO_BACKEND");
    const std::string which = env ? env : "";
    std::unique_ptr<OutputBackend> backend;
    if (which == "null" || which == "null-unpaced") {
      NullBackend::Config c;
      c.unpaced = which == "null-unpaced";
      c.blockFrames = c.unpaced ? 4096 : 512;
      backend = std::make_unique<NullBackend>(c);
    } else {
      backend = std::make_unique<SdlBackend>();
    }
    card = std::make_shared<SoundCard>(std::move(backend));
  }
  return card;
}

WaveOutVoice* SoundCard::AcquireVoice() {
  for (int i = 0; i < kVoices; ++i) {
    bool expected = false;
    if (inUse_[i].compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
      voices_[i]->SetRunning(false);
      voices_[i]->SetGain(1.0f);
      return voices_[i].get();
    }
  }
  return nullptr;
}

void SoundCard::ReleaseVoice(WaveOutVoice* voice) {
  for (int i = 0; i < kVoices; ++i) {
    if (voices_[i].get() == voice) {
      voice->SetRunning(false);
      inUse_[i].store(false, std::memory_order_release);
    }
  }
}

void SoundCard::SetVoiceRunning(WaveOutVoice* voice, bool on) {
  voice->SetRunning(on);
  if (on) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      kicked_ = true;
    }
    wake_.notify_all();
  }
}

bool SoundCard::AnyRunning() const {
  for (int i = 0; i < kVoices; ++i) {
    if (inUse_[i].load(std::memory_order_acquire) && voices_[i]->Running()) return true;
  }
  return false;
}

void SoundCard::Render(float* out, int frames, int64_t latencyFrames) noexcept {
  std::memset(out, 0, sizeof(float) * kChannels * static_cast<size_t>(frames));
  const int64_t latency = latencyFrames + dsp_.LatencyFrames();
  for (int i = 0; i < kVoices; ++i) {
    if (inUse_[i].load(std::memory_order_acquire)) voices_[i]->Consume(out, frames, latency);
  }
  dsp_.Process(out, frames);
}

bool SoundCard::HasAudioReady() const noexcept {
  for (int i = 0; i < kVoices; ++i) {
    if (inUse_[i].load(std::memory_order_acquire) && voices_[i]->Ready()) return true;
  }
  return false;
}

void SoundCard::Service() {
  using Clock = std::chrono::steady_clock;
  const int block = static_cast<int>(clockBuffer_.size() / kChannels);
  const auto blockTime =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(block) / rate_));
  auto nextTry = Clock::now();
  auto clockNext = Clock::now();
  auto retryWait = options_.retryInterval;

  auto tryOpen = [&]() {
    if (Clock::now() < nextTry) return false;
    if (backend_->Open(*this, rate_)) {
      deviceOpens_.fetch_add(1, std::memory_order_acq_rel);
      mode_.store(Mode::kDevice, std::memory_order_release);
      retryWait = options_.retryInterval;
      return true;
    }
    nextTry = Clock::now() + retryWait;
    retryWait = std::min(retryWait * 2, std::max(options_.retryInterval, options_.maxRetryInterval));
    return false;
  };

  std::unique_lock<std::mutex> lock(mu_);
  while (!quit_) {
    switch (mode_.load(std::memory_order_acquire)) {
      case Mode::kIdle: {
        wake_.wait(lock, [&] { return quit_ || kicked_ || AnyRunning(); });
        kicked_ = false;
        if (quit_ || !AnyRunning()) break;
        lock.unlock();
        const bool opened = tryOpen();
        lock.lock();
        if (!opened) {
          mode_.store(Mode::kOwnClock, std::memory_order_release);
          clockNext = Clock::now();
        }
        break;
      }
      case Mode::kDevice: {
        wake_.wait_for(lock, std::chrono::milliseconds(100), [&] { return quit_; });
        if (quit_) break;
        lock.unlock();
        const bool lost = backend_->Lost();
        if (lost) {
          backend_->Close();
          nextTry = Clock::now() + options_.retryInterval;
          clockNext = Clock::now();
          mode_.store(Mode::kOwnClock, std::memory_order_release);
        }
        lock.lock();
        break;
      }
      case Mode::kOwnClock: {
        if (!AnyRunning()) {
          // Nothing to advance: sleep until a voice starts, then look for the device again.
          mode_.store(Mode::kIdle, std::memory_order_release);
          break;
        }
        lock.unlock();
        if (tryOpen()) {
          lock.lock();
          break;
        }
        Render(clockBuffer_.data(), block, 0);
        clockNext += blockTime;
        const auto now = Clock::now();
        if (clockNext < now - std::chrono::milliseconds(200)) clockNext = now;  // stalled: no burst
        lock.lock();
        wake_.wait_until(lock, clockNext, [&] { return quit_; });
        break;
      }
    }
  }
}

}  // namespace quimbo::card
