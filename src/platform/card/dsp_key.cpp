// Threading: see dsp_key.h.
#include "platform/card/dsp_key.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quimbo::card {

namespace {
constexpr int kStagingFrames = 1024;
constexpr int kCalibrateStep = 16;  // the finest piece the delay is measured with

// Our stretch's settings (ms), chosen by measuring in bench/run effects: segment, search, overlap.
// Each output stride is one whole crossfade (segment twice the overlap): the phase of what the
// splices cannot line up (a chord's partials) moves evenly all the time instead of in steps.
// Longer segments smear where a sound starts or stops by more (a sound's end comes out up to
// about 2 x overlap x |1 - ratio| late or early); 45 ms keeps that near 18 ms at four steps.
constexpr WsolaStretch::Settings kWsolaSettings{90, 15, 45};

}  // namespace

KeyStage::KeyStage(StretchMaker maker) : maker_(maker) {}
KeyStage::~KeyStage() = default;

template <typename Take>
void KeyStage::Feed(Shifter& s, const float* in, int frames, Take take, bool counting) noexcept {
  s.stretch->Put(in, frames);
  while (int n = s.stretch->Take(stretched_.data(), kStagingFrames)) {
    const int got = s.resample.Process(stretched_.data(), n, counting ? nullptr : staging_.data(),
                                       2 * kStagingFrames);
    if (got > 0) take(static_cast<unsigned>(got));
  }
}

void KeyStage::Configure(int rate, int channels) {
  rate_ = rate;
  channels_ = channels;
  ready_.store(false, std::memory_order_relaxed);
  latency_.store(0, std::memory_order_relaxed);
  if (onDemand_) return;
  Prepare();
  Flush();
}

void KeyStage::Prepare() {
  if (ready_.load(std::memory_order_relaxed)) return;
  const int rate = rate_;
  const int channels = channels_;
  // A shift down puts out up to 1.26 frames for each one in.
  staging_.assign(static_cast<size_t>(2 * kStagingFrames) * channels, 0.0f);
  stretched_.assign(static_cast<size_t>(kStagingFrames) * channels, 0.0f);
  scratchA_.assign(static_cast<size_t>(kPiece) * channels, 0.0f);
  scratchB_.assign(static_cast<size_t>(kPiece) * channels, 0.0f);
  std::vector<float> silence(static_cast<size_t>(kPiece) * channels, 0.0f);
  // Each step's delay: the most that its pair holds back, fed in fine pieces; the stage runs
  // every step with the largest, plus one fine piece for the feeding in between.
  int worst = 0;
  for (int step = kMinStep; step <= kMaxStep; ++step) {
    Shifter& s = shifters_[step - kMinStep];
    if (step == 0) continue;
    const double ratio = std::pow(2.0, step / 12.0);
    if (maker_) {
      s.stretch = maker_(rate, channels, ratio);
    } else {
      auto w = std::make_unique<WsolaStretch>();
      w->Configure(rate, channels, ratio, kPiece, kWsolaSettings);
      s.stretch = std::move(w);
    }
    s.resample.Configure(ratio, channels, kStagingFrames);
    int64_t fed = 0, produced = 0;
    for (int64_t i = 0; i < rate / 2; i += kCalibrateStep) {
      Feed(s, silence.data(), kCalibrateStep, [&](unsigned n) { produced += n; }, true);
      fed += kCalibrateStep;
      worst = static_cast<int>(std::max<int64_t>(worst, fed - produced));
    }
    // Once more in whole pieces, so every internal buffer has grown to what Process will need.
    for (int i = 0; i < rate / kPiece; ++i) Feed(s, silence.data(), kPiece, [](unsigned) {}, true);
  }
  delay_ = worst + kCalibrateStep;
  ringFrames_ = 2 * delay_ + 4 * kStagingFrames;
  for (int step = kMinStep; step <= kMaxStep; ++step) {
    if (step == 0) continue;
    shifters_[step - kMinStep].ring.assign(static_cast<size_t>(ringFrames_) * channels, 0.0f);
    Restart(shifters_[step - kMinStep]);
  }
  // Unshifted until Process takes the target up, which it then fades in as any change.
  current_ = next_ = 0;
  fade_.Jump(0.0f);
  ready_.store(true, std::memory_order_release);
}

void KeyStage::Restart(Shifter& s) {
  s.stretch->Clear();
  s.resample.Reset();
  s.written = s.read = s.fed = 0;
}

void KeyStage::Flush() {
  if (!ready_.load(std::memory_order_acquire)) return;
  for (int step = kMinStep; step <= kMaxStep; ++step) {
    if (step != 0 && shifters_[step - kMinStep].stretch) Restart(shifters_[step - kMinStep]);
  }
  current_ = next_ = std::clamp(Semitones(), kMinStep, kMaxStep);
  fade_.Jump(0.0f);
  latency_.store(current_ == 0 ? 0 : delay_, std::memory_order_relaxed);
}

void KeyStage::Run(Shifter& s, const float* in, float* out, int frames) noexcept {
  const int ch = channels_;
  Feed(s, in, frames, [&](unsigned got) {
    for (unsigned i = 0; i < got; ++i) {
      const size_t at = static_cast<size_t>(s.written % ringFrames_) * ch;
      std::memcpy(&s.ring[at], &staging_[static_cast<size_t>(i) * ch], sizeof(float) * ch);
      ++s.written;
    }
    if (s.written - s.read > ringFrames_) s.read = s.written - ringFrames_;  // never expected
  });
  s.fed += frames;
  // The output for this piece is the shifted sound of `delay_` frames ago; before the start of
  // the sound there is none.
  const int64_t dueEnd = s.fed - delay_;
  const int valid = static_cast<int>(std::clamp<int64_t>(dueEnd, 0, frames));
  std::memset(out, 0, sizeof(float) * ch * static_cast<size_t>(frames - valid));
  for (int i = frames - valid; i < frames; ++i) {
    float* o = out + static_cast<size_t>(i) * ch;
    if (s.read < s.written) {
      std::memcpy(o, &s.ring[static_cast<size_t>(s.read % ringFrames_) * ch], sizeof(float) * ch);
      ++s.read;
    } else {
      std::memset(o, 0, sizeof(float) * ch);
    }
  }
}

void KeyStage::Process(float* x, int frames) noexcept {
  if (!ready_.load(std::memory_order_acquire)) return;  // not prepared: unshifted
  const int target = std::clamp(Semitones(), kMinStep, kMaxStep);
  if (next_ == current_ && target != current_) {
    next_ = target;
    if (Shifter* s = At(next_)) Restart(*s);
    fade_.Jump(0.0f);
  }
  if (current_ == 0 && next_ == 0) {
    latency_.store(0, std::memory_order_relaxed);
    return;
  }
  const int ch = channels_;
  for (int done = 0; done < frames;) {
    const int n = std::min(kPiece, frames - done);
    float* block = x + static_cast<size_t>(done) * ch;
    const size_t samples = static_cast<size_t>(n) * ch;
    float* a = scratchA_.data();
    float* b = scratchB_.data();
    if (Shifter* cur = At(current_)) Run(*cur, block, a, n);
    else std::memcpy(a, block, sizeof(float) * samples);
    if (next_ != current_) {
      Shifter* nxt = At(next_);
      const bool due = nxt == nullptr || Due(*nxt);
      if (nxt) Run(*nxt, block, b, n);
      else std::memcpy(b, block, sizeof(float) * samples);
      if (due && !fade_.Moving() && fade_.Value() == 0.0f) fade_.To(1.0f, RampFrames(rate_));
      if (due) {
        for (int i = 0; i < n; ++i) {
          const float f = fade_.Next();
          for (int c = 0; c < ch; ++c) {
            const size_t k = static_cast<size_t>(i) * ch + c;
            block[k] = a[k] + f * (b[k] - a[k]);
          }
        }
        if (!fade_.Moving()) {
          current_ = next_;
          fade_.Jump(0.0f);
        }
      } else {
        std::memcpy(block, a, sizeof(float) * samples);
      }
    } else {
      std::memcpy(block, a, sizeof(float) * samples);
    }
    done += n;
  }
  latency_.store(current_ == 0 ? 0 : delay_, std::memory_order_relaxed);
}

}  // namespace quimbo::card
