// Threading: see dsp_limiter.h.
#include "platform/card/dsp_limiter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quimbo::card {

void LimiterStage::Configure(int rate, int channels) {
  channels_ = channels;
  const int lookAhead = std::max(1, static_cast<int>(std::lround(rate * kLookAheadMs / 1000.0)));
  window_ = lookAhead + 1;
  holdFrames_ = static_cast<int>(std::lround(rate * kHoldMs / 1000.0));
  release_ = static_cast<float>(std::pow(10.0, kReleaseDbPerSecond / 20.0 / rate));
  delay_.assign(static_cast<size_t>(lookAhead) * channels, 0.0f);
  spare_.assign(delay_.size(), 0.0f);
  minQueue_.assign(static_cast<size_t>(window_), MinEntry{0, 1.0f});
  box_.assign(static_cast<size_t>(window_), 1.0f);
  lookAhead_.store(lookAhead, std::memory_order_relaxed);
  Flush();
}

void LimiterStage::Flush() {
  std::fill(delay_.begin(), delay_.end(), 0.0f);
  std::fill(box_.begin(), box_.end(), 1.0f);
  delayPos_ = 0;
  held_ = 1;
  holdLeft_ = 0;
  minHead_ = minSize_ = 0;
  boxPos_ = 0;
  boxSum_ = window_;
  boxBelowOne_ = 0;
  frame_ = 0;
  lastGain_ = 1;
}

float LimiterStage::Step(float need) noexcept {
  // Hold, then release towards 1; a greater need takes over at once.
  if (need <= held_) {
    held_ = need;
    holdLeft_ = holdFrames_;
  } else if (holdLeft_ > 0) {
    --holdLeft_;
  } else {
    held_ = std::min({need, held_ * release_, 1.0f});
  }
  // The minimum of the last window_ values of held_.
  const int cap = window_;
  while (minSize_ > 0 && minQueue_[(minHead_ + minSize_ - 1) % cap].gain >= held_) --minSize_;
  minQueue_[(minHead_ + minSize_) % cap] = MinEntry{frame_, held_};
  ++minSize_;
  if (minQueue_[minHead_].frame <= frame_ - window_) {
    minHead_ = (minHead_ + 1) % cap;
    --minSize_;
  }
  const float least = minQueue_[minHead_].gain;
  ++frame_;
  // The average of the last window_ minima.
  const float old = box_[boxPos_];
  box_[boxPos_] = least;
  if (++boxPos_ == cap) boxPos_ = 0;
  boxBelowOne_ += (least < 1.0f) - (old < 1.0f);
  if (boxBelowOne_ == 0) {
    boxSum_ = cap;  // exact again: no drift from the running sum
    return 1.0f;
  }
  boxSum_ += double(least) - double(old);
  return static_cast<float>(boxSum_ / cap);
}

bool LimiterStage::Resting() const noexcept {
  // Every gain of the last two windows was 1 and the queue holds only the newest frame.
  return held_ == 1.0f && boxBelowOne_ == 0 && minSize_ == 1;
}

void LimiterStage::PassThrough(float* x, int frames) noexcept {
  // What Step gives for a block of needs of 1 while resting, without its per-frame queue work:
  // the delayed frames unchanged, the curve held at 1, the queue and the box moved on.
  const int ch = channels_;
  const int lookAhead = window_ - 1;
  if (frames >= lookAhead) {
    // Whole copies: the block's last frames become the delay line (oldest first, at 0), the
    // rest of the block moves up behind the line's old frames.
    const size_t line = static_cast<size_t>(lookAhead) * ch;
    const size_t rest = (static_cast<size_t>(frames) - lookAhead) * ch;
    const size_t older = static_cast<size_t>(delayPos_) * ch;
    std::copy_n(x + rest, line, spare_.begin());
    std::copy_backward(x, x + rest, x + rest + line);
    std::copy(delay_.begin() + static_cast<std::ptrdiff_t>(older), delay_.end(), x);
    std::copy_n(delay_.begin(), older, x + (line - older));
    delay_.swap(spare_);
    delayPos_ = 0;
  } else {
    for (int i = 0; i < frames; ++i) {
      float* f = x + static_cast<size_t>(i) * ch;
      float* d = &delay_[static_cast<size_t>(delayPos_) * ch];
      for (int c = 0; c < ch; ++c) std::swap(f[c], d[c]);
      if (++delayPos_ == lookAhead) delayPos_ = 0;
    }
  }
  holdLeft_ = holdFrames_;
  frame_ += frames;
  minQueue_[minHead_] = MinEntry{frame_ - 1, 1.0f};
  boxPos_ = static_cast<int>((boxPos_ + frames) % window_);
  lastGain_ = 1.0f;
}

namespace {
// No sample beyond full scale: compared on the bit patterns with the sign cleared, which order
// like the magnitudes and let the loop run on whole vectors. A NaN counts as beyond (its pattern
// is above infinity's) and takes the per-frame path, which ignores it as before.
bool WithinFullScale(const float* x, size_t samples) noexcept {
  // A magnitude pattern above 1's (0x3f800000) plus this sets the top bit; none overflows.
  constexpr uint32_t kPastOne = 0x80000000u - 0x3f800001u;
  uint32_t over = 0;
  for (size_t i = 0; i < samples; ++i) {
    uint32_t bits;
    std::memcpy(&bits, x + i, sizeof bits);
    over |= (bits & 0x7fffffffu) + kPastOne;
  }
  return (over & 0x80000000u) == 0;
}
}  // namespace

void LimiterStage::Process(float* x, int frames) noexcept {
  const int ch = channels_;
  if (frames > 0 && Resting()) {
    if (WithinFullScale(x, static_cast<size_t>(frames) * ch)) {
      PassThrough(x, frames);
      return;
    }
  }
  const int lookAhead = window_ - 1;
  for (int i = 0; i < frames; ++i) {
    float* f = x + static_cast<size_t>(i) * ch;
    float peak = 0;
    for (int c = 0; c < ch; ++c) peak = std::max(peak, std::fabs(f[c]));
    const float gain = Step(peak > 1.0f ? 1.0f / peak : 1.0f);
    float* d = &delay_[static_cast<size_t>(delayPos_) * ch];
    for (int c = 0; c < ch; ++c) {
      const float late = d[c];
      d[c] = f[c];
      f[c] = gain == 1.0f ? late : std::clamp(late * gain, -1.0f, 1.0f);
    }
    if (++delayPos_ == lookAhead) delayPos_ = 0;
    lastGain_ = gain;
  }
}

}  // namespace quimbo::card
