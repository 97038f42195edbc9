// Headroom: the last stage of the card's chain, after the effects and the mix of the lines. No
// sample above full scale leaves it. While every sample is within ±1 the gain is exactly 1 and
// the output is the input, bit for bit, only later by the look-ahead; over ±1 the gain falls in
// time for the peak (a ramp across the look-ahead), holds, and then comes back slowly, so a long
// loud passage is turned down steadily instead of having its peaks clipped.
//
// The gain for each frame is the least that its peak needs (1 / peak, or 1), held for kHoldMs
// and then released at kReleaseDbPerSecond until it is 1 again; the gain applied is that curve's
// minimum over the look-ahead window, averaged over the same window. Every average then includes
// the need of the frame it is applied to, so the ceiling holds without clipping; a final clamp
// catches only rounding.
//
// Threading: Configure/Flush while nothing renders; Process on the rendering thread only, without
// locks or allocation. LatencyFrames from any thread (fixed at Configure).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/card/dsp_chain.h"

namespace quimbo::card {

class LimiterStage final : public DspStage {
 public:
  static constexpr double kLookAheadMs = 2.0;
  static constexpr double kHoldMs = 20.0;  // longer than half a period of the lowest bass notes
  static constexpr double kReleaseDbPerSecond = 40.0;

  void Configure(int rate, int channels) override;
  void Process(float* interleaved, int frames) noexcept override;
  void Flush() override;
  int64_t LatencyFrames() const override { return lookAhead_.load(std::memory_order_relaxed); }
  // The gain applied to the last frame processed; 1 while nothing is limited.
  float Gain() const { return lastGain_; }

 private:
  struct MinEntry {
    int64_t frame;
    float gain;
  };
  float Step(float need) noexcept;  // one frame's need in, the gain to apply to the delayed frame out
  // While resting (every recent gain 1), a block within full scale only passes the delay line.
  bool Resting() const noexcept;
  void PassThrough(float* interleaved, int frames) noexcept;

  std::atomic<int64_t> lookAhead_{0};
  // Rendering thread only (and Configure/Flush).
  int channels_ = 2;
  int window_ = 1;    // look-ahead + 1: the frames each minimum and average span
  int holdFrames_ = 0;
  float release_ = 1;  // factor per frame of the way back to 1
  std::vector<float> delay_;  // interleaved, lookAhead frames
  std::vector<float> spare_;  // as long as delay_: the next delay line while passing through
  int delayPos_ = 0;
  float held_ = 1;  // the need curve with hold and release
  int holdLeft_ = 0;
  std::vector<MinEntry> minQueue_;  // ring, a monotonic queue of the window's minimum
  int minHead_ = 0, minSize_ = 0;
  std::vector<float> box_;  // the window's minima, for the average
  int boxPos_ = 0;
  double boxSum_ = 0;
  int boxBelowOne_ = 0;  // how many of box_ are below 1: none, the gain is exactly 1
  int64_t frame_ = 0;
  float lastGain_ = 1;
};

}  // namespace quimbo::card
