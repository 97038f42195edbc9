// The card's lines: wave out (the media players' voices), CD (the CD player's voice) and wave in
// (the capture), each with its own gain and mute. The playback lines are mixed separately,
// scaled by their own gain, and added into the card's output; the wave-in line's gain is the
// recording level the capture applies.
//
// Threading: the gains are atomics, set from any thread and read by the rendering thread once
// per block; the buses and the levels heard so far belong to the rendering thread. A gain change
// is ramped over one block, so it never clicks.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace quimbo::card {

enum class Line : int { kWaveOut = 0, kCd = 1, kWaveIn = 2 };
constexpr int kLines = 3;
constexpr int kPlaybackLines = 2;  // wave out and CD reach the output

struct LineGain {
  std::atomic<float> left{1.0f};
  std::atomic<float> right{1.0f};
  std::atomic<bool> mute{false};

  void Set(float l, float r) {
    left.store(l, std::memory_order_relaxed);
    right.store(r, std::memory_order_relaxed);
  }
  float LeftNow() const { return mute.load(std::memory_order_relaxed) ? 0.0f : left.load(std::memory_order_relaxed); }
  float RightNow() const { return mute.load(std::memory_order_relaxed) ? 0.0f : right.load(std::memory_order_relaxed); }
};

class CardLines {
 public:
  static constexpr int kBusFrames = 2048;  // the longest piece mixed at once

  CardLines() {
    for (auto& b : bus_) b.assign(static_cast<size_t>(kBusFrames) * 2, 0.0f);
  }
  LineGain& Gain(Line line) { return gains_[static_cast<int>(line)]; }
  const LineGain& Gain(Line line) const { return gains_[static_cast<int>(line)]; }

  // Rendering thread: clears the playback buses in `used` (a bit per line) for a piece of
  // `frames` (<= kBusFrames).
  float* Bus(Line line) { return bus_[static_cast<int>(line)].data(); }
  static constexpr unsigned kAllLines = (1u << kPlaybackLines) - 1;
  void Clear(int frames, unsigned used = kAllLines) noexcept {
    for (int l = 0; l < kPlaybackLines; ++l) {
      if (used & (1u << l)) std::fill(bus_[l].begin(), bus_[l].begin() + 2 * frames, 0.0f);
    }
  }
  // The one line in `used` when its sound may go straight into the output: it is the only
  // line with a voice and its gain stays exactly 1 (0 + x * 1 is x); -1 otherwise. Mixing
  // through its bus would give the same samples.
  int DirectLine(unsigned used) noexcept {
    for (int l = 0; l < kPlaybackLines; ++l) {
      if (used != (1u << l)) continue;
      const bool unity = gains_[l].LeftNow() == 1.0f && gains_[l].RightNow() == 1.0f && now_[l][0] == 1.0f &&
                         now_[l][1] == 1.0f;
      if (!unity) return -1;
      for (int o = 0; o < kPlaybackLines; ++o) {
        if (o != l) now_[o] = {gains_[o].LeftNow(), gains_[o].RightNow()};  // silent: no ramp to hear
      }
      return l;
    }
    return -1;
  }
  // Adds each playback bus in `used` into `out`, scaled by its line's gain (ramped from the last
  // level). A line left out is silent: its level moves to the new one at once, unheard.
  void MixInto(float* out, int frames, unsigned used = kAllLines) noexcept {
    for (int l = 0; l < kPlaybackLines; ++l) {
      const float tl = gains_[l].LeftNow(), tr = gains_[l].RightNow();
      const float gl = now_[l][0], gr = now_[l][1];
      now_[l] = {tl, tr};
      if (!(used & (1u << l))) continue;
      if (gl == tl && gr == tr) {
        AddScaled(out, bus_[l].data(), frames, gl, gr);
      } else {
        AddRamped(out, bus_[l].data(), frames, gl, gr, tl, tr);
      }
    }
  }

 private:
  // Locals and unaliased pointers, so the compiler can run these on whole vectors.
  static void AddScaled(float* __restrict out, const float* __restrict b, int frames, float gl, float gr) noexcept {
    for (int i = 0; i < frames; ++i) {
      out[2 * i] += b[2 * i] * gl;
      out[2 * i + 1] += b[2 * i + 1] * gr;
    }
  }
  static void AddRamped(float* __restrict out, const float* __restrict b, int frames, float gl, float gr, float tl,
                        float tr) noexcept {
    const float sl = (tl - gl) / static_cast<float>(frames), sr = (tr - gr) / static_cast<float>(frames);
    for (int i = 0; i < frames; ++i) {
      out[2 * i] += b[2 * i] * (gl + sl * static_cast<float>(i + 1));
      out[2 * i + 1] += b[2 * i + 1] * (gr + sr * static_cast<float>(i + 1));
    }
  }

  std::array<LineGain, kLines> gains_;
  std::array<std::vector<float>, kPlaybackLines> bus_;
  std::array<std::array<float, 2>, kPlaybackLines> now_{{{1.0f, 1.0f}, {1.0f, 1.0f}}};
};

}  // namespace quimbo::card
