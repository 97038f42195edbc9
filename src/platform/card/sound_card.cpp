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
    : backend_(std::move(backend)), options_(options), controls_(options.controls ? options.controls : &ownControls_) {
  rate_ = backend_->PreferredRate();
  unpaced_ = backend_->Unpaced();
  effects_.Install(dsp_);
  // Most plays never shift the key: its stage is readied by the service thread when asked.
  effects_.key.SetPreparedOnDemand(true);
  dsp_.Configure(rate_, kChannels);
  for (auto& v : voices_) v = std::make_unique<WaveOutVoice>(options_.voiceCapacityFrames);
  for (auto& u : inUse_) u.store(false);
  for (auto& l : voiceLine_) l.store(static_cast<int>(Line::kWaveOut));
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
    CardOptions options;
    options.controls = &CardControls::Shared();
    // Measuring, a long ring lets the decoder and the device each run for a while before they
    // hand over (every hand-over is a sleep and a wake-up; in real time there are a few a second).
    if (which == "null-unpaced") options.voiceCapacityFrames = 1 << 18;
    card = std::make_shared<SoundCard>(std::move(backend), options);
  }
  return card;
}

WaveOutVoice* SoundCard::AcquireVoice(Line line) {
  if (line == Line::kWaveIn) return nullptr;  // capture has no voice
  for (int i = 0; i < kVoices; ++i) {
    bool expected = false;
    if (inUse_[i].compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
      // Not running until its owner starts it, so no block is mixed on the wrong line.
      voices_[i]->SetRunning(false);
      voices_[i]->SetGain(1.0f);
      voices_[i]->ForgetEdges();
      voiceLine_[i].store(static_cast<int>(line), std::memory_order_release);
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

bool SoundCard::AnyVoiceFull() const {
  for (int i = 0; i < kVoices; ++i) {
    if (inUse_[i].load(std::memory_order_acquire) && voices_[i]->Held() >= voices_[i]->Capacity()) return true;
  }
  return false;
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
  effects_.FollowCdLine(*controls_, lines_.Gain(Line::kCd));
  int64_t sound = 0;
  // Each line is mixed on its own bus, in pieces as long as the buses; a line without a voice
  // is neither cleared nor mixed.
  // A voice handed out during this call waits for the next one (it is not running yet).
  std::array<Line, kVoices> lineOf{};
  std::array<bool, kVoices> taken{};
  unsigned used = 0;
  for (int i = 0; i < kVoices; ++i) {
    if (!inUse_[i].load(std::memory_order_acquire)) continue;
    lineOf[i] = static_cast<Line>(voiceLine_[i].load(std::memory_order_acquire));
    taken[i] = true;
    used |= 1u << static_cast<int>(lineOf[i]);
  }
  for (int done = 0; done < frames;) {
    const int n = std::min(frames - done, CardLines::kBusFrames);
    float* piece = out + 2 * static_cast<size_t>(done);
    const int direct = lines_.DirectLine(used);
    if (direct < 0) lines_.Clear(n, used);
    // The frames of this call after this piece are still to come before the listener.
    const int64_t pieceLatency = latency + (frames - done - n);
    for (int i = 0; i < kVoices; ++i) {
      if (taken[i] && inUse_[i].load(std::memory_order_acquire)) {
        sound += voices_[i]->Consume(direct < 0 ? lines_.Bus(lineOf[i]) : piece, n, pieceLatency);
      }
    }
    if (direct < 0) lines_.MixInto(piece, n, used);
    done += n;
  }
  if (sound > 0) soundFrames_.fetch_add(sound, std::memory_order_relaxed);
  effects_.Follow(*controls_);
  dsp_.Process(out, frames);
}

bool SoundCard::HasAudioReady() const noexcept {
  for (int i = 0; i < kVoices; ++i) {
    if (inUse_[i].load(std::memory_order_acquire) && voices_[i]->Ready()) return true;
  }
  return false;
}

bool SoundCard::WantsDevice() {
  if (kicked_) {
    kicked_ = false;
    return AnyRunning();
  }
  return AnyRunning() && HasAudioReady();
}

// One state per mode; the service thread holds mu_ except while it talks to the backend or
// renders.
struct SoundCard::ServiceState {
  using Clock = std::chrono::steady_clock;
  Clock::time_point nextTry = Clock::now();
  Clock::time_point clockNext = Clock::now();
  std::chrono::milliseconds retryWait;
  // When sound was last seen, and the count it was seen at.
  Clock::time_point lastSound = Clock::now();
  int64_t soundSeen = 0;
};

bool SoundCard::TryOpen(ServiceState& st) {
  using Clock = ServiceState::Clock;
  if (Clock::now() < st.nextTry) return false;
  if (backend_->Open(*this, rate_)) {
    deviceOpens_.fetch_add(1, std::memory_order_acq_rel);
    mode_.store(Mode::kDevice, std::memory_order_release);
    st.retryWait = options_.retryInterval;
    return true;
  }
  st.nextTry = Clock::now() + st.retryWait;
  st.retryWait = std::min(st.retryWait * 2, std::max(options_.retryInterval, options_.maxRetryInterval));
  return false;
}

bool SoundCard::IdleFor(ServiceState& st) {
  const auto now = ServiceState::Clock::now();
  const int64_t sound = soundFrames_.load(std::memory_order_relaxed);
  if (sound != st.soundSeen) {
    st.soundSeen = sound;
    st.lastSound = now;
    return false;
  }
  return now - st.lastSound >= options_.idleClose;
}

void SoundCard::Service() {
  using Clock = ServiceState::Clock;
  const int block = static_cast<int>(clockBuffer_.size() / kChannels);
  const auto blockTime =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(block) / rate_));
  // A running voice without sound is looked at now and then while idle; nothing else wakes
  // the card but a voice starting.
  constexpr auto kIdleLook = std::chrono::milliseconds(100);
  constexpr auto kDeviceLook = std::chrono::milliseconds(100);
  ServiceState st;
  st.retryWait = options_.retryInterval;

  std::unique_lock<std::mutex> lock(mu_);
  while (!quit_) {
    switch (mode_.load(std::memory_order_acquire)) {
      case Mode::kIdle: {
        if (!WantsDevice()) {
          if (AnyRunning()) {
            wake_.wait_for(lock, kIdleLook, [&] { return quit_ || kicked_; });
          } else {
            wake_.wait(lock, [&] { return quit_ || kicked_ || AnyRunning(); });
          }
          break;
        }
        lock.unlock();
        // Waking from idle, nothing renders: the effects start afresh in the controls' state,
        // so a shift or a room set before the play is heard from its first frame.
        effects_.Follow(*controls_);
        effects_.PrepareKeyIfAsked();
        dsp_.Flush();
        st.lastSound = Clock::now();
        const bool opened = TryOpen(st);
        lock.lock();
        if (!opened) {
          mode_.store(Mode::kOwnClock, std::memory_order_release);
          st.clockNext = Clock::now();
        }
        break;
      }
      case Mode::kDevice: {
        wake_.wait_for(lock, kDeviceLook, [&] { return quit_; });
        if (quit_) break;
        lock.unlock();
        effects_.PrepareKeyIfAsked();  // beside the backend's rendering
        const bool lost = backend_->Lost();
        if (lost || backend_->Rechosen()) {
          // A lost device is tried again after a while; a newly chosen one at once.
          backend_->Close();
          st.nextTry = Clock::now() + (lost ? options_.retryInterval : std::chrono::milliseconds(0));
          st.clockNext = Clock::now();
          mode_.store(Mode::kOwnClock, std::memory_order_release);
        } else if (IdleFor(st)) {
          // Nothing heard for a while: let the device go until a voice has sound again.
          backend_->Close();
          mode_.store(Mode::kIdle, std::memory_order_release);
        }
        lock.lock();
        break;
      }
      case Mode::kOwnClock: {
        if (!AnyRunning() || IdleFor(st)) {
          // Nothing to advance: sleep until a voice has sound, then look for the device again.
          mode_.store(Mode::kIdle, std::memory_order_release);
          break;
        }
        lock.unlock();
        if (TryOpen(st)) {
          lock.lock();
          break;
        }
        effects_.PrepareKeyIfAsked();
        Render(clockBuffer_.data(), block, 0);
        st.clockNext += blockTime;
        const auto now = Clock::now();
        if (st.clockNext < now - std::chrono::milliseconds(200)) st.clockNext = now;  // stalled: no burst
        lock.lock();
        wake_.wait_until(lock, st.clockNext, [&] { return quit_; });
        break;
      }
    }
  }
}

}  // namespace quimbo::card
