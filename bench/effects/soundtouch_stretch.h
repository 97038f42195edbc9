// SoundTouch's WSOLA as the key stage's stretch, for the benchmark's side-by-side: longer
// overlaps than its defaults (steadier partials) and its quick seek (as clean here as the full
// one, at half the cost). It splices at whole frames.
#pragma once

#include <SoundTouch.h>

#include <memory>

#include "platform/card/dsp_stretch.h"

class SoundTouchStretch final : public quimbo::card::TimeStretch {
 public:
  SoundTouchStretch(int rate, int channels, double ratio) {
    s_.setSampleRate(static_cast<unsigned>(rate));
    s_.setChannels(static_cast<unsigned>(channels));
    s_.setTempo(1.0 / ratio);
    s_.setSetting(SETTING_USE_QUICKSEEK, 1);
    s_.setSetting(SETTING_SEQUENCE_MS, 60);
    s_.setSetting(SETTING_SEEKWINDOW_MS, 15);
    s_.setSetting(SETTING_OVERLAP_MS, 28);
  }
  static std::unique_ptr<quimbo::card::TimeStretch> Make(int rate, int channels, double ratio) {
    return std::make_unique<SoundTouchStretch>(rate, channels, ratio);
  }
  void Put(const float* in, int frames) noexcept override { s_.putSamples(in, static_cast<unsigned>(frames)); }
  int Take(float* out, int room) noexcept override {
    return static_cast<int>(s_.receiveSamples(out, static_cast<unsigned>(room)));
  }
  void Clear() noexcept override { s_.clear(); }

 private:
  soundtouch::SoundTouch s_;
};
