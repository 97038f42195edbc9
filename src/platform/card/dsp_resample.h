// A fixed-ratio resampler for a stream, for the key shift: windowed-sinc (Kaiser) interpolation
// from a table of kernel phases, linear between neighbouring phases. Reads `ratio` input frames
// per output frame; below both rates' Nyquist limits it passes the band flat, above them it
// takes about 85 dB off.
//
// Threading: one owner; Configure allocates, Process never does (nor locks or logs).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

// The key shift's inner loops read only their own object's buffers, on its one thread. The
// thread checker's cost for every read made its build too slow for the card in real time; the
// writes to those buffers (Configure, Reset, the appending) are still checked.
#if defined(__SANITIZE_THREAD__)
#define QUIMBO_HOT_LOOP __attribute__((no_sanitize("thread")))
#else
#define QUIMBO_HOT_LOOP
#endif

namespace quimbo::card {

class StreamResampler {
 public:
  static constexpr int kHalf = 32;      // taps each side of the point read
  static constexpr int kTaps = 2 * kHalf;
  static constexpr int kPhases = 256;

  // One kernel: kTaps taps for the point read `frac` (0 .. 1) of a frame past tap kHalf - 1,
  // `cutoff` in cycles per frame; the taps sum to 1. Never allocates.
  static void SincKernel(double frac, double cutoff, float* taps) noexcept {
    const double beta = 8.6;  // Kaiser: about 85 dB down outside the band
    const auto bessel = [](double x) {
      double sum = 1, term = 1;
      for (int k = 1; k < 30; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
      }
      return sum;
    };
    double h[kTaps];
    double sum = 0;
    for (int j = 0; j < kTaps; ++j) {
      const double d = frac + (kHalf - 1 - j);  // from tap j to the point read
      const double x = 2 * cutoff * d;
      const double sinc = d == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      const double w = d / kHalf;
      const double win = std::fabs(w) >= 1 ? 0.0 : bessel(beta * std::sqrt(1 - w * w)) / bessel(beta);
      h[j] = 2 * cutoff * sinc * win;
      sum += h[j];
    }
    for (int j = 0; j < kTaps; ++j) taps[j] = static_cast<float>(h[j] / sum);
  }
  // kPhases + 1 kernels, row p for the point read p / kPhases. Allocates.
  static std::vector<float> SincTable(double cutoff) {
    std::vector<float> table(static_cast<size_t>(kPhases + 1) * kTaps, 0.0f);
    for (int p = 0; p <= kPhases; ++p) SincKernel(double(p) / kPhases, cutoff, &table[static_cast<size_t>(p) * kTaps]);
    return table;
  }

  // `maxInput`: the most frames one Process call gets. Allocates; not while rendering.
  void Configure(double ratio, int channels, int maxInput) {
    ratio_ = ratio;
    channels_ = channels;
    // Below the lower of the two Nyquist limits, with room for the transition band.
    table_ = SincTable(0.5 * std::min(1.0, 1.0 / ratio) * 0.92);
    buf_.assign(static_cast<size_t>(kTaps + maxInput + 1) * channels, 0.0f);
    kernel_.assign(static_cast<size_t>(kTaps) * channels, 0.0f);
    Reset();
  }
  void Reset() {
    std::fill(buf_.begin(), buf_.end(), 0.0f);
    frames_ = 0;
    at_ = 0;
  }
  // Input frames between a frame going in and its part of the output coming out.
  int Delay() const { return kHalf; }

  // Takes `frames` frames (at most Configure's maxInput) and puts out every frame they complete,
  // at most `room` (enough for maxInput / ratio + 1 keeps the buffer from filling); returns how
  // many. With `out` null it only counts them, as fast as it can (for measuring the delay).
  int Process(const float* in, int frames, float* out, int room) noexcept {
    const int ch = channels_;
    // Drop what no later output reads, then append.
    const int keep = static_cast<int>(at_);
    if (keep > 0) {
      std::memmove(buf_.data(), buf_.data() + static_cast<size_t>(keep) * ch, sizeof(float) * ch * static_cast<size_t>(frames_ - keep));
      frames_ -= keep;
      at_ -= keep;
    }
    // More than Configure allowed for cannot be kept: the excess is dropped, never overrun.
    frames = std::min(frames, static_cast<int>(buf_.size() / static_cast<size_t>(ch)) - frames_);
    std::memcpy(buf_.data() + static_cast<size_t>(frames_) * ch, in, sizeof(float) * ch * static_cast<size_t>(frames));
    frames_ += frames;
    int n = 0;
    while (n < room && static_cast<int>(at_) + kTaps <= frames_) {
      if (out == nullptr) {  // counting only
        ++n;
        at_ += ratio_;
        continue;
      }
      Interpolate(out + static_cast<size_t>(n) * ch);
      ++n;
      at_ += ratio_;
    }
    return n;
  }

 private:
  // One output frame into `o`, read at at_.
  QUIMBO_HOT_LOOP void Interpolate(float* o) noexcept {
    const int ch = channels_;
    const int i = static_cast<int>(at_);
    const double pf = (at_ - i) * kPhases;
    const int p = static_cast<int>(pf);
    const float f = static_cast<float>(pf - p);
    const float* h0 = &table_[static_cast<size_t>(p) * kTaps];
    const float* h1 = h0 + kTaps;
    const float* x = &buf_[static_cast<size_t>(i) * ch];
    if (16 % ch == 0) {
      // The kernel between the two phases, each tap once per channel, laid out as the frames
      // are: one run of multiply-adds over contiguous samples, sixteen lanes at a time.
      for (int j = 0; j < kTaps; ++j) {
        const float h = h0[j] + f * (h1[j] - h0[j]);
        for (int c = 0; c < ch; ++c) kernel_[static_cast<size_t>(j * ch + c)] = h;
      }
      float acc[16] = {};
      for (int m = 0; m < kTaps * ch; m += 16) {
        for (int t = 0; t < 16; ++t) acc[t] += kernel_[static_cast<size_t>(m + t)] * x[m + t];
      }
      for (int c = 0; c < ch; ++c) {
        float sum = 0;
        for (int t = c; t < 16; t += ch) sum += acc[t];
        o[c] = sum;
      }
    } else {
      for (int c = 0; c < ch; ++c) {
        float a = 0, b = 0;
        for (int j = 0; j < kTaps; ++j) {
          const float v = x[static_cast<size_t>(j) * ch + c];
          a += h0[j] * v;
          b += h1[j] * v;
        }
        o[c] = a + f * (b - a);
      }
    }
  }

  double ratio_ = 1;
  int channels_ = 2;
  std::vector<float> table_;
  std::vector<float> buf_;
  std::vector<float> kernel_;  // the interpolated kernel, each tap repeated for every channel
  int frames_ = 0;
  double at_ = 0;  // where the next output is read, in frames of buf_ (before the tap offset)
};

}  // namespace quimbo::card
