// Threading: see dsp_voice.h.
#include "platform/card/dsp_voice.h"

#include <numbers>

namespace quimbo::card {

void VoiceStage::Configure(int rate, int channels) {
  rate_ = rate;
  channels_ = channels;
  const double q = std::numbers::sqrt2 / 2;
  const Biquad lp = Biquad::LowPass(rate, kCrossoverHz, q);
  const Biquad hp = Biquad::HighPass(rate, kCrossoverHz, q);
  lowLeft_ = {lp, lp};
  lowRight_ = {lp, lp};
  highSide_ = {hp, hp};
  Flush();
}

void VoiceStage::Flush() {
  lowLeft_.Reset();
  lowRight_.Reset();
  highSide_.Reset();
  mix_.Jump(Enabled() ? 1.0f : 0.0f);
}

void VoiceStage::Process(float* x, int frames) noexcept {
  if (channels_ != 2) return;  // nothing to compare a single channel with
  mix_.To(Enabled() ? 1.0f : 0.0f, RampFrames(rate_));
  if (!mix_.Moving() && mix_.Value() == 0.0f) {
    // Off: the filters start afresh next time, under the glide from dry.
    lowLeft_.Reset();
    lowRight_.Reset();
    highSide_.Reset();
    return;
  }
  for (int i = 0; i < frames; ++i) {
    float& l = x[2 * i];
    float& r = x[2 * i + 1];
    const float side = highSide_.Run(l - r);
    const float left = lowLeft_.Run(l) + side;
    const float right = lowRight_.Run(r) - side;
    const float m = mix_.Next();
    l += m * (left - l);
    r += m * (right - r);
  }
}

}  // namespace quimbo::card
