// Threading: see dsp_environment.h.
#include "platform/card/dsp_environment.h"

#include <algorithm>
#include <cmath>

namespace quimbo::card {

namespace {

// The network's delays in frames at 44.1 kHz, mutually prime-ish so the modes do not pile up;
// the right side's are longer by kSpread.
constexpr std::array<int, 8> kCombTuning{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> kAllPassTuning{556, 441, 341, 225};
constexpr int kSpread = 23;
constexpr float kInputGain = 0.015f;  // the combs ring up to ~50 times their input
constexpr float kAllPassFeedback = 0.5f;
// Keeps the network's state off denormal numbers, which are slow, as the tail dies away.
constexpr float kAntiDenormal = 1e-18f;

// Field order is reverberation time, damping, tap, wet level, echo level, echo feedback; hall and
// pub have no echo.
constexpr RoomPreset kHall{2.6, 0.35, 25.0, 0.7, 0.0, 0.0};
constexpr RoomPreset kPub{0.8, 0.55, 6.0, 0.5, 0.0, 0.0};
constexpr RoomPreset kStadium{5.5, 0.25, 70.0, 0.7, 0.45, 0.3};

// Keeps a delay's length in time at other rates: 1116 frames become 1215 at 48 kHz. The floor of 1
// matters because RunSide reads a slot before it checks for the wrap.
int Scaled(int frames44k, int rate) { return std::max(1, static_cast<int>(std::lround(frames44k * (rate / 44100.0)))); }

}  // namespace

const RoomPreset& PresetOf(Room room) {
  switch (room) {
    case Room::kPub:
      return kPub;
    case Room::kStadium:
      return kStadium;
    case Room::kHall:
      break;
  }
  // Also reached by a number cast to Room that matches no case.
  return kHall;
}

void EnvironmentStage::Configure(int rate, int channels) {
  rate_ = rate;
  channels_ = channels;
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < kCombs; ++i) sides_[s].combs[i].line.buf.assign(Scaled(kCombTuning[i] + s * kSpread, rate), 0.0f);
    for (int i = 0; i < kAllPasses; ++i) sides_[s].allPasses[i].buf.assign(Scaled(kAllPassTuning[i] + s * kSpread, rate), 0.0f);
  }
  // The extra frame lets the longest tap fit: 100 ms at 48 kHz is 4800 frames back, which needs
  // 4801 slots.
  history_.assign(static_cast<size_t>(rate * kMaxTapMs / 1000.0) + 1, 0.0f);
  echo_.assign(static_cast<size_t>(rate * kEchoMs / 1000.0), 0.0f);
  Flush();
}

void EnvironmentStage::Clear() {
  for (Side& side : sides_) {
    for (Comb& c : side.combs) {
      std::fill(c.line.buf.begin(), c.line.buf.end(), 0.0f);
      c.line.pos = 0;
      c.store = 0;
    }
    for (Line& a : side.allPasses) {
      std::fill(a.buf.begin(), a.buf.end(), 0.0f);
      a.pos = 0;
    }
  }
  std::fill(history_.begin(), history_.end(), 0.0f);
  std::fill(echo_.begin(), echo_.end(), 0.0f);
  historyPos_ = echoPos_ = 0;
  clean_ = true;
}

void EnvironmentStage::Flush() {
  Clear();
  // No Room has the value 0, so ApplyControls must work out the feedbacks and tap again, which
  // Configure relies on after resizing the lines. A ramp of 0 makes it jump rather than glide.
  appliedRoom_ = 0;
  ApplyControls(0);
  mix_.Jump(Bypassed() ? 0.0f : 1.0f);
}

// Takes the controls over at the start of a block; levels glide, the pre-delay crossfades.
void EnvironmentStage::ApplyControls(int ramp) {
  const int room = room_.load(std::memory_order_relaxed);
  const float decay = std::clamp(decayScale_.load(std::memory_order_relaxed), 0.5f, 2.0f);
  const float wetScale = std::clamp(wetScale_.load(std::memory_order_relaxed), 0.0f, 2.0f);
  const RoomPreset& p = PresetOf(static_cast<Room>(room));
  if (room != appliedRoom_ || decay != appliedDecay_) {
    const double rt60 = p.rt60Seconds * decay;
    for (Side& side : sides_) {
      for (Comb& c : side.combs) {
        // One trip round a comb takes its length in frames, so this gain adds up to a fall of 60
        // dB over rt60. In the hall at 44.1 kHz, 1116 frames and 2.6 s give about 0.935; longer
        // combs get less, so they all decay at the same pace.
        c.feedback = static_cast<float>(std::pow(10.0, -3.0 * double(c.line.buf.size()) / (rt60 * rate_)));
      }
    }
    const int tap = std::clamp(static_cast<int>(p.tapMs * rate_ / 1000.0), 0, int(history_.size()) - 1);
    if (ramp == 0) {
      tapOld_ = tapNew_ = tap;
      tapMix_.Jump(1.0f);
    } else if (tap != tapNew_) {
      // The previous target becomes the tap to fade from. A change of decay alone leaves the tap
      // equal and starts no fade.
      tapOld_ = tapNew_;
      tapNew_ = tap;
      tapMix_.Jump(0.0f);
      tapMix_.To(1.0f, ramp);
    }
    appliedRoom_ = room;
    appliedDecay_ = decay;
  }
  const auto glide = [ramp](Glide& g, double target) {
    if (ramp == 0) g.Jump(static_cast<float>(target));
    else g.To(static_cast<float>(target), ramp);
  };
  glide(wet_, p.wet * wetScale);
  glide(echoLevel_, p.echoLevel * wetScale);
  glide(echoFeedback_, p.echoFeedback);
  glide(damping_, p.damping);
}

float EnvironmentStage::RunSide(Side& side, float in, float damp) {
  float out = 0;
  for (Comb& c : side.combs) {
    float& slot = c.line.buf[c.line.pos];
    const float y = slot;
    // A one-pole low-pass inside the loop: each trip dulls the sound further, so highs die first.
    // The comb's output is the undamped y.
    c.store = y * (1.0f - damp) + c.store * damp;
    slot = in + c.store * c.feedback;
    if (++c.line.pos == int(c.line.buf.size())) c.line.pos = 0;
    out += y;
  }
  // The summed combs pass through these in series, each taking the one before's output, which
  // thickens the echoes.
  for (Line& a : side.allPasses) {
    float& slot = a.buf[a.pos];
    const float delayed = slot;
    slot = out + delayed * kAllPassFeedback;
    out = delayed - out;
    if (++a.pos == int(a.buf.size())) a.pos = 0;
  }
  return out;
}

void EnvironmentStage::Process(float* x, int frames) noexcept {
  const int ramp = RampFrames(rate_);
  mix_.To(Bypassed() ? 0.0f : 1.0f, ramp);
  if (!mix_.Moving() && mix_.Value() == 0.0f) {
    clean_ = false;  // holds the tail it was cut off in; cleared before it is heard again
    return;
  }
  // Zero here means a fade in is just starting, so an old tail must go first. If bypass is lifted
  // during a fade out, the value is still above zero and the tail carries on.
  if (!clean_ && mix_.Value() == 0.0f) Clear();
  clean_ = false;
  ApplyControls(ramp);
  const int stride = channels_;
  const int preSize = int(history_.size());
  const int echoSize = int(echo_.size());
  for (int i = 0; i < frames; ++i) {
    float* f = x + static_cast<size_t>(i) * stride;
    const float dryL = f[0];
    const float dryR = stride > 1 ? f[1] : f[0];
    // Stored before the taps are read, so a tap of 0 gives the current frame.
    history_[historyPos_] = 0.5f * (dryL + dryR);
    const auto tapAt = [&](int tap) {
      int at = historyPos_ - tap;
      // One correction is enough, as taps are clamped below the buffer's size: position 100 less a
      // tap of 1200 in 4801 slots reads slot 3701.
      if (at < 0) at += preSize;
      return history_[at];
    };
    const float t = tapMix_.Next();
    const float in = tapOld_ == tapNew_ ? tapAt(tapNew_) : tapAt(tapOld_) + t * (tapAt(tapNew_) - tapAt(tapOld_));
    if (++historyPos_ == preSize) historyPos_ = 0;

    const float echoLevel = echoLevel_.Next();
    const float echo = echo_[echoPos_];
    // The slot is read before it is overwritten, so the delay is the whole buffer. With the
    // stadium's figures the echo returns at 0.45, then at 0.45 x 0.3 = 0.135.
    echo_[echoPos_] = in + echoFeedback_.Next() * echo;
    if (++echoPos_ == echoSize) echoPos_ = 0;

    const float netIn = (in + echoLevel * echo) * kInputGain + kAntiDenormal;
    const float damp = damping_.Next();
    const float wet = wet_.Next();
    const float m = mix_.Next();
    // The echo is not multiplied by `wet`, because its level already carries the wet scale from
    // ApplyControls.
    const float left = wet * RunSide(sides_[0], netIn, damp) + echoLevel * echo;
    const float right = wet * RunSide(sides_[1], netIn, damp) + echoLevel * echo;
    // The fade scales only what is added, so the dry sound keeps its level throughout. Channels
    // past the second are left as they are.
    f[0] = dryL + m * left;
    if (stride > 1) f[1] = dryR + m * right;
  }
}

}  // namespace quimbo::card
