// Voice suppression: takes away what is the same in both channels (a voice or soloist mixed to
// the centre) above about 150 Hz, and keeps everything below, so the bass and drums stay.
//
// Each side becomes its own low band plus the high band of its difference from the other side:
// left' = LP(L) + HP(L - R), right' = LP(R) - HP(L - R), with 4th-order Linkwitz-Riley filters
// whose low and high bands add up to an all-pass. A centred sound keeps only its low band. A
// sound on one side only keeps its level on that side, and above the crossover it also appears
// on the other side, inverted, at the same level: inherent in taking L - R.
//
// Threading: SetEnabled from any thread (an atomic); Configure/Flush while nothing renders;
// Process on the rendering thread only. Off, once the switch-over glide has ended, the block is
// left untouched.
#pragma once

#include <atomic>

#include "platform/card/dsp_chain.h"
#include "platform/card/dsp_parts.h"

namespace quimbo::card {

class VoiceStage final : public DspStage {
 public:
  static constexpr double kCrossoverHz = 150.0;

  void SetEnabled(bool on) { enabled_.store(on, std::memory_order_relaxed); }
  bool Enabled() const { return enabled_.load(std::memory_order_relaxed); }

  void Configure(int rate, int channels) override;
  void Process(float* interleaved, int frames) noexcept override;
  void Flush() override;
  int64_t LatencyFrames() const override { return 0; }

 private:
  // Two cascaded Butterworth sections: one Linkwitz-Riley filter.
  struct Lr4 {
    Biquad a, b;
    float Run(float x) { return b.Run(a.Run(x)); }
    void Reset() {
      a.Reset();
      b.Reset();
    }
  };

  std::atomic<bool> enabled_{false};  // written by any thread, read by Process
  int rate_ = 48000;
  int channels_ = 2;
  Lr4 lowLeft_, lowRight_, highSide_;
  Glide mix_;  // 0 dry, 1 suppressed; rendering thread only
};

}  // namespace quimbo::card
