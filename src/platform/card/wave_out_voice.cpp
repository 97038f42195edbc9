// Threading: see wave_out_voice.h. Producer and consumer meet only in the atomics; the
// consumer takes the control block over when it reads a consistent copy of it.
#include "platform/card/wave_out_voice.h"

#include <algorithm>
#include <cstring>

namespace quimbo::card {

namespace {
int RoundUpPow2(int n) {
  int p = 1024;
  while (p < n) p <<= 1;
  return p;
}
}  // namespace

uint64_t NewSegmentEpoch() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

WaveOutVoice::WaveOutVoice(int capacityFrames)
    : capacity_(RoundUpPow2(capacityFrames)),
      primeFrames_(std::min(kPrimeFrames, capacity_ / 2)),
      ring_(static_cast<size_t>(capacity_) * 2, 0.0f) {}

// Seqlock without fences: each field store is a release and each field load an acquire, so a
// reader that sees any field of a newer version also sees the odd sequence number before it.
void WaveOutVoice::Publish(const Control& c) {
  const uint64_t s = seq_.load(std::memory_order_relaxed);
  seq_.store(s + 1, std::memory_order_relaxed);
  ctlEpoch_.store(c.epoch, std::memory_order_release);
  ctlStart_.store(c.startPos, std::memory_order_release);
  ctlBase_.store(c.baseFrame, std::memory_order_release);
  ctlEnd_.store(c.endPos, std::memory_order_release);
  seq_.store(s + 2, std::memory_order_release);
}

bool WaveOutVoice::ReadControl(Control& c) const noexcept {
  const uint64_t s1 = seq_.load(std::memory_order_acquire);
  if (s1 & 1) return false;
  c.epoch = ctlEpoch_.load(std::memory_order_acquire);
  c.startPos = ctlStart_.load(std::memory_order_acquire);
  c.baseFrame = ctlBase_.load(std::memory_order_acquire);
  c.endPos = ctlEnd_.load(std::memory_order_acquire);
  return seq_.load(std::memory_order_relaxed) == s1;
}

void WaveOutVoice::Begin(uint64_t epoch, int64_t baseFrame) {
  // The new segment starts where the producer writes next; the consumer skips to it.
  producerCtl_ = Control{epoch, writePos_.load(std::memory_order_relaxed), baseFrame, -1};
  Publish(producerCtl_);
}

int WaveOutVoice::Free() const {
  // Frames before the segment start are dead once the consumer takes the segment over; until
  // then they still occupy the ring.
  const int64_t used = writePos_.load(std::memory_order_relaxed) - readPos_.load(std::memory_order_acquire);
  return capacity_ - static_cast<int>(std::clamp<int64_t>(used, 0, capacity_));
}

int WaveOutVoice::Buffered() const {
  const int64_t w = writePos_.load(std::memory_order_acquire);
  const int64_t r = std::max(readPos_.load(std::memory_order_acquire), producerCtl_.startPos);
  return static_cast<int>(std::clamp<int64_t>(w - r, 0, capacity_));
}

int WaveOutVoice::Write(const float* interleaved, int frames) {
  const int n = std::min(frames, Free());
  if (n <= 0) return 0;
  const int64_t w = writePos_.load(std::memory_order_relaxed);
  const int at = static_cast<int>(w & (capacity_ - 1));
  const int first = std::min(n, capacity_ - at);
  std::memcpy(&ring_[static_cast<size_t>(at) * 2], interleaved, sizeof(float) * 2 * static_cast<size_t>(first));
  if (n > first) {
    std::memcpy(ring_.data(), interleaved + 2 * first, sizeof(float) * 2 * static_cast<size_t>(n - first));
  }
  writePos_.store(w + n, std::memory_order_release);
  return n;
}

void WaveOutVoice::EndOfData() {
  producerCtl_.endPos = writePos_.load(std::memory_order_relaxed);
  Publish(producerCtl_);
}

bool WaveOutVoice::Ready() const noexcept {
  if (!Running()) return false;
  Control c;
  if (!ReadControl(c)) return false;
  const int64_t r = c.epoch == cur_.epoch ? readPos_.load(std::memory_order_relaxed) : c.startPos;
  const int64_t avail = writePos_.load(std::memory_order_acquire) - r;
  return avail >= primeFrames_ || (c.endPos >= 0 && avail > 0) || (c.endPos >= 0 && c.epoch != DrainedEpoch());
}

void WaveOutVoice::Consume(float* out, int frames, int64_t latencyFrames) noexcept {
  Control c;
  if (ReadControl(c)) {
    if (c.epoch != cur_.epoch) {
      readPos_.store(c.startPos, std::memory_order_release);
      played_ = 0;
      tail_ = 0;
      primed_ = false;
      heard_.store(c.baseFrame, std::memory_order_release);
      cur_ = c;
      appliedEpoch_.store(c.epoch, std::memory_order_release);
    } else {
      cur_.endPos = c.endPos;
    }
  }
  if (!Running() || cur_.epoch == 0) return;

  const int64_t r = readPos_.load(std::memory_order_relaxed);
  const int64_t avail = writePos_.load(std::memory_order_acquire) - r;
  const bool endKnown = cur_.endPos >= 0;
  if (!primed_) {
    primed_ = avail >= primeFrames_ || endKnown;
    // Out of silence the gain needs no ramp: start at the level asked for.
    if (primed_) gain_ = targetGain_.load(std::memory_order_relaxed);
  }

  int take = 0;
  if (primed_) {
    take = static_cast<int>(std::min<int64_t>(avail, frames));
    const float target = targetGain_.load(std::memory_order_relaxed);
    const float step = take > 0 ? (target - gain_) / static_cast<float>(take) : 0.0f;
    float g = gain_;
    int at = static_cast<int>(r & (capacity_ - 1));
    for (int i = 0; i < take; ++i) {
      g += step;
      out[2 * i] += ring_[2 * static_cast<size_t>(at)] * g;
      out[2 * i + 1] += ring_[2 * static_cast<size_t>(at) + 1] * g;
      at = (at + 1) & (capacity_ - 1);
    }
    if (take > 0) gain_ = target;
    readPos_.store(r + take, std::memory_order_release);
    played_ += take;
    if (take < frames && !endKnown) primed_ = false;  // ran dry: buffer up again
  }
  if (endKnown && r + take >= cur_.endPos) {
    tail_ += frames - take;
    if (tail_ >= latencyFrames && drainedEpoch_.load(std::memory_order_relaxed) != cur_.epoch) {
      drainedEpoch_.store(cur_.epoch, std::memory_order_release);
    }
  }
  const int64_t held = std::max<int64_t>(0, latencyFrames - tail_);
  heard_.store(cur_.baseFrame + std::max<int64_t>(0, played_ - held), std::memory_order_release);
}

}  // namespace quimbo::card
