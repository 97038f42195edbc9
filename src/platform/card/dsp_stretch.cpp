// Threading: see dsp_stretch.h.
#include "platform/card/dsp_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/card/dsp_resample.h"

namespace quimbo::card {

namespace {

constexpr int kHalf = StreamResampler::kHalf;
constexpr int kTaps = StreamResampler::kTaps;
constexpr int kCoarse = 4;  // the search's step, frames
constexpr int kEdge = kCoarse;  // frames past the searched window that refining the peak may read

// Sum of a[i] * b[i]: eight partial sums the processor can overlap.
QUIMBO_HOT_LOOP double Dot(const float* a, const float* b, int n) noexcept {
  float s[8] = {};
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    for (int k = 0; k < 8; ++k) s[k] += a[i + k] * b[i + k];
  }
  double sum = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
  for (; i < n; ++i) sum += double(a[i]) * b[i];
  return sum;
}

// Where between three samples of a correlation its peak lies, from -0.5 to 0.5 of a frame past
// the middle one. A cosine through the three is exact for a steady tone (a parabola is off by
// up to a few hundredths of a frame at high frequencies); the parabola is the fallback.
double PeakOffset(double before, double at, double after) noexcept {
  if (!(at > 0 && at >= before && at >= after)) return 0;
  const double c = (before + after) / (2 * at);
  double offset = 0;
  if (c > -1 && c < 1 - 1e-9) {
    const double w = std::acos(c);
    offset = std::atan((after - before) / (2 * at * std::sin(w))) / w;
  } else if (const double bend = before - 2 * at + after; bend < 0) {
    offset = 0.5 * (before - after) / bend;
  }
  return std::clamp(offset, -0.5, 0.5);
}

}  // namespace

void WsolaStretch::Configure(int rate, int channels, double ratio, int maxInput, const Settings& settings) {
  channels_ = channels;
  const auto frames = [rate](double ms) { return std::max(1, static_cast<int>(std::lround(ms * rate / 1000.0))); };
  overlap_ = frames(settings.overlapMs);
  stride_ = std::max(overlap_, frames(settings.segmentMs - settings.overlapMs));
  reach_ = frames(settings.searchMs / 2);
  ratio_ = ratio;
  inStride_ = stride_ / ratio;
  const int span = stride_ + overlap_ + 2 * (reach_ + kEdge + kTaps);
  capacity_ = maxInput + 2 * span + static_cast<int>(std::ceil(inStride_));
  in_.assign(static_cast<size_t>(capacity_) * channels, 0.0f);
  kernel_.assign(kTaps, 0.0f);
  tail_.assign(static_cast<size_t>(overlap_) * channels, 0.0f);
  probe_.assign(tail_.size(), 0.0f);
  // A straight crossfade: where the two segments' partials differ in phase, the heard phase moves
  // from one to the other evenly, so a mismatch becomes a steady pitch offset (a small part of a
  // cent per splice) rather than a wobble at the splice rate; a raised cosine measured up to
  // 20 dB worse on a chord.
  fadeIn_.resize(static_cast<size_t>(overlap_));
  window_.resize(static_cast<size_t>(overlap_));
  for (int i = 0; i < overlap_; ++i) {
    const double x = (i + 0.5) / overlap_;
    fadeIn_[static_cast<size_t>(i)] = static_cast<float>(x);
    window_[static_cast<size_t>(i)] = static_cast<float>(std::pow(std::sin(std::numbers::pi * x), 2));
  }
  Clear();
}

void WsolaStretch::Clear() noexcept {
  // Silence before the first frame, so that the kernel and the search can reach back.
  const int pad = kHalf + reach_ + kEdge + 1;
  std::fill(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(pad) * channels_, 0.0f);
  count_ = pad;
  start_ = pad;
  latest_ = pad;
  // Every output frame mixes two segments whose reads lie, on average, stride x (1 - 1 / ratio)
  // ahead of where the output is in time; the starts after the first are set that much back, so
  // what is heard is centred on its time and a sound's start or end is smeared both ways, not
  // only one (by up to half as much).
  nominal_ = pad + inStride_ - stride_ * (1 - 1 / ratio_);
  at_ = 0;
  first_ = true;
  StreamResampler::SincKernel(0.0, cutoff_, kernel_.data());
}

void WsolaStretch::Put(const float* in, int frames) noexcept {
  const int ch = channels_;
  if (count_ + frames > capacity_) {
    // Drop what no later output or search reads.
    const int need = std::min(static_cast<int>(std::floor(start_)) + at_, static_cast<int>(std::floor(nominal_)) - reach_ - kEdge);
    const int drop = std::max(0, need - kHalf);
    std::memmove(in_.data(), in_.data() + static_cast<size_t>(drop) * ch, sizeof(float) * ch * static_cast<size_t>(count_ - drop));
    count_ -= drop;
    start_ -= drop;
    latest_ -= drop;
    nominal_ -= drop;
  }
  // More than Configure allowed for cannot be kept: the excess is dropped, never overrun.
  frames = std::min(frames, capacity_ - count_);
  std::memcpy(in_.data() + static_cast<size_t>(count_) * ch, in, sizeof(float) * ch * static_cast<size_t>(frames));
  count_ += frames;
}

QUIMBO_HOT_LOOP void WsolaStretch::Read(int at, int from, int to, float* out) const noexcept {
  // The fraction is the same for the whole segment: one filter over the interleaved samples,
  // sixteen outputs at a time (each tap a channel's stride further on).
  const int ch = channels_, samples = (to - from) * ch;
  const float* base = &in_[static_cast<size_t>(at + from - (kHalf - 1)) * ch];
  int m = 0;
  for (; m + 16 <= samples; m += 16) {
    float acc[16] = {};
    for (int j = 0; j < kTaps; ++j) {
      const float h = kernel_[static_cast<size_t>(j)];
      const float* x = base + m + j * ch;
      for (int t = 0; t < 16; ++t) acc[t] += h * x[t];
    }
    std::memcpy(out + m, acc, sizeof acc);
  }
  for (; m < samples; ++m) {
    float acc = 0;
    for (int j = 0; j < kTaps; ++j) acc += kernel_[static_cast<size_t>(j)] * base[m + j * ch];
    out[m] = acc;
  }
}

QUIMBO_HOT_LOOP int WsolaStretch::Search(int lo, int hi, int centre) const noexcept {
  // Every kCoarse-th start: the best found so is within two frames of the best of all for what
  // lies below an eighth of the rate (where a tune's partials are), and refining walks there.
  const int ch = channels_, n = overlap_ * ch;
  const auto frame = [&](int j) { return &in_[static_cast<size_t>(j) * ch]; };
  double energy = Dot(frame(lo), frame(lo), n);
  int best = lo;
  double bestScore = -1e300;
  for (int j = lo; j <= hi; j += kCoarse) {
    // Against the candidate's level: a loud passage must not win for its loudness.
    const double score = Dot(probe_.data(), frame(j), n) / std::sqrt(std::max(energy, 1e-20));
    // Of starts as good (a steady level, a near-silence), the one nearest the nominal start: what
    // is heard then stays on its time.
    const double margin = 1e-6 * std::fabs(bestScore);
    if (score > bestScore + margin || (score >= bestScore - margin && std::abs(j - centre) < std::abs(best - centre))) {
      bestScore = score, best = j;
    }
    energy += Dot(frame(j + overlap_), frame(j + overlap_), kCoarse * ch) - Dot(frame(j), frame(j), kCoarse * ch);
  }
  return best;
}

bool WsolaStretch::Choose() noexcept {
  const int ch = channels_, n = overlap_ * ch;
  const int previous = static_cast<int>(std::floor(start_));
  const int centre = static_cast<int>(std::floor(nominal_));
  const int lo = centre - reach_, hi = centre + reach_;
  // Waiting as long as the latest start the search could pick would need keeps the timing the same
  // whatever it picks: the key stage measures its delay once, on silence.
  if (latest_ + stride_ + overlap_ + kHalf > count_ || hi + kEdge + overlap_ > count_) return false;
  // What the previous segment would go on with: the overlap fades it out; the search matches it.
  Read(previous, stride_, stride_ + overlap_, tail_.data());
  for (int i = 0; i < overlap_; ++i) {
    for (int c = 0; c < ch; ++c) {
      const size_t k = static_cast<size_t>(i) * ch + c;
      probe_[k] = tail_[k] * window_[static_cast<size_t>(i)];
    }
  }
  const auto dot = [&](int j) { return Dot(probe_.data(), &in_[static_cast<size_t>(j) * ch], n); };
  // On silence the nominal start stays.
  int best = Dot(probe_.data(), probe_.data(), n) > 0 ? Search(lo, hi, centre) : centre;
  // To a fraction of a frame, on the plain correlation's own peak (a step or two away at most).
  double y0 = dot(best), before = dot(best - 1), after = dot(best + 1);
  for (int step = 0; step < kEdge - 1 && (before > y0 || after > y0); ++step) {
    const int dir = after > before ? 1 : -1;
    best += dir;
    (dir > 0 ? before : after) = y0;
    y0 = dir > 0 ? after : before;
    (dir > 0 ? after : before) = dot(best + dir);
  }
  start_ = best + PeakOffset(before, y0, after);
  const int whole = static_cast<int>(std::floor(start_));
  StreamResampler::SincKernel(start_ - whole, cutoff_, kernel_.data());
  latest_ = hi + kEdge;
  nominal_ += inStride_;
  at_ = 0;
  first_ = false;
  return true;
}

int WsolaStretch::Take(float* out, int room) noexcept {
  const int ch = channels_;
  int n = 0;
  while (n < room) {
    if (at_ == stride_ && !Choose()) break;
    const int at = static_cast<int>(std::floor(start_));
    const int to = std::min({stride_, count_ - kHalf - latest_ - 1, at_ + room - n});
    if (to <= at_) break;
    float* o = out + static_cast<size_t>(n) * ch;
    Read(at, at_, to, o);
    if (!first_) {
      for (int i = at_; i < std::min(to, overlap_); ++i) {
        const float f = fadeIn_[static_cast<size_t>(i)];
        for (int c = 0; c < ch; ++c) {
          float& v = o[static_cast<size_t>(i - at_) * ch + c];
          const float t = tail_[static_cast<size_t>(i) * ch + c];
          v = t + f * (v - t);
        }
      }
    }
    n += to - at_;
    at_ = to;
  }
  return n;
}

}  // namespace quimbo::card
