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

  // Rendering thread: clears the playback buses for a piece of `frames` (<= kBusFrames).
  float* Bus(Line line) { return bus_[static_cast<int>(line)].data(); }
  void Clear(int frames) noexcept {
    for (auto& b : bus_) std::fill(b.begin(), b.begin() + 2 * frames, 0.0f);
  }
  // Adds each playback bus into `out`, scaled by its line's gain (ramped from the last level).
  void MixInto(float* out, int frames) noexcept {
    for (int l = 0; l < kPlaybackLines; ++l) {
      const float* b = bus_[l].data();
      const float tl = gains_[l].LeftNow(), tr = gains_[l].RightNow();
      float& gl = now_[l][0];
      float& gr = now_[l][1];
      if (gl == tl && gr == tr) {
        for (int i = 0; i < frames; ++i) {
          out[2 * i] += b[2 * i] * gl;
          out[2 * i + 1] += b[2 * i + 1] * gr;
        }
        continue;
      }
      const float sl = (tl - gl) / static_cast<float>(frames), sr = (tr - gr) / static_cast<float>(frames);
      for (int i = 0; i < frames; ++i) {
        out[2 * i] += b[2 * i] * (gl + sl * static_cast<float>(i + 1));
        out[2 * i + 1] += b[2 * i + 1] * (gr + sr * static_cast<float>(i + 1));
      }
      gl = tl;
      gr = tr;
    }
  }

 private:
  std::array<LineGain, kLines> gains_;
  std::array<std::vector<float>, kPlaybackLines> bus_;
  std::array<std::array<float, 2>, kPlaybackLines> now_{{{1.0f, 1.0f}, {1.0f, 1.0f}}};
};

}  // namespace quimbo::card
