// Small building blocks of the card's effect stages: a value that glides to its target over a
// given number of frames (so no control change steps the output), and a second-order filter
// section.
//
// Threading: plain values, each owned by one stage and used only on the rendering thread (and by
// Configure/Flush while nothing renders).
#pragma once

#include <cmath>
#include <numbers>

namespace quimbo::card {

class Glide {
 public:
  void Jump(float v) {
    value_ = target_ = v;
    left_ = 0;
  }
  // Heads for `target`, reaching it after `frames` calls of Next.
  void To(float target, int frames) {
    if (target == target_) return;
    target_ = target;
    if (frames <= 0) {
      Jump(target);
      return;
    }
    step_ = (target_ - value_) / static_cast<float>(frames);
    left_ = frames;
  }
  float Next() {
    if (left_ > 0) {
      value_ += step_;
      if (--left_ == 0) value_ = target_;
    }
    return value_;
  }
  float Value() const { return value_; }
  float Target() const { return target_; }
  bool Moving() const { return left_ > 0; }

 private:
  float value_ = 0, target_ = 0, step_ = 0;
  int left_ = 0;
};

// Transposed direct form II; coefficients after the usual cookbook formulas.
class Biquad {
 public:
  static Biquad LowPass(double rate, double freq, double q) { return Make(rate, freq, q, false); }
  static Biquad HighPass(double rate, double freq, double q) { return Make(rate, freq, q, true); }
  float Run(float x) {
    const double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return static_cast<float>(y);
  }
  void Reset() { z1_ = z2_ = 0; }

 private:
  static Biquad Make(double rate, double freq, double q, bool high) {
    const double w = 2 * std::numbers::pi * freq / rate;
    const double alpha = std::sin(w) / (2 * q);
    const double c = std::cos(w);
    const double a0 = 1 + alpha;
    Biquad f;
    if (high) {
      f.b0_ = (1 + c) / 2 / a0;
      f.b1_ = -(1 + c) / a0;
    } else {
      f.b0_ = (1 - c) / 2 / a0;
      f.b1_ = (1 - c) / a0;
    }
    f.b2_ = f.b0_;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
  }
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double z1_ = 0, z2_ = 0;
};

// Frames of the glide every control change of the stages takes: short enough to be heard at
// once, long enough not to click.
inline int RampFrames(int rate) { return rate / 50; }  // 20 ms

}  // namespace quimbo::card
