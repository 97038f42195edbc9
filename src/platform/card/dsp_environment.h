// The room environment: an algorithmic reverb of our own (a Schroeder/Moorer network: eight
// damped feedback combs in parallel and four all-passes in series per side, the two sides' delays
// set a little apart for width), fed from a tap some milliseconds back in the input, with an
// optional late echo that the network also reverberates. The shortest comb adds 25 ms to the tap,
// so the first reflection comes 50, 31 and 95 ms after the sound. Three rooms; the decay of a noise
// burst's tail as measured, over its first 20 dB (T20) and the time it really takes to fall 60 dB
// (the tail bends: the highs die first, and the stadium's echo keeps it up):
//   hall     T20 2.1 s, 60 dB in 2.3 s, tap 25 ms;
//   pub      T20 0.6 s, 60 dB in 0.7 s, tap 6 ms, dull walls;
//   stadium  T20 3.4 s, 60 dB in 4.6 s (T30 3.9 s), tap 70 ms, and an echo from the far stand
//            280 ms after the tap (350 ms after the sound), then again at 30 % each 280 ms.
// The presets' rt60Seconds are the design figure the comb feedbacks are set from (2.6, 0.8 and
// 5.5 s), which the lows keep; the damping makes the highs, and so the whole tail, die sooner.
// The wet sound is added to the dry one. Bypassed, once the glide out has ended, the block is left
// untouched (the dry signal bit for bit) and the network is cleared before it is heard again.
//
// Threading: the setters from any thread (atomics, read once per block); Configure/Flush while
// nothing renders; Process on the rendering thread only, without locks or allocation.
#pragma once

#include <array>
#include <atomic>
#include <vector>

#include "platform/card/dsp_chain.h"
#include "platform/card/dsp_parts.h"

namespace quimbo::card {

enum class Room { kHall = 1, kPub = 2, kStadium = 3 };

struct RoomPreset {
  double rt60Seconds;   // design time for an undamped comb to fall by 60 dB; heard decays are shorter
  double damping;       // 0 bright .. 1 dull: high frequencies die sooner
  double tapMs;         // the input tap feeding the network and the echo
  double wet;           // level of the reverb against the dry sound
  double echoLevel;     // of the late echo against the dry sound; 0: none
  double echoFeedback;  // how much of the echo comes back again
};
const RoomPreset& PresetOf(Room room);

class EnvironmentStage final : public DspStage {
 public:
  static constexpr double kEchoMs = 280.0;  // the far stand's echo
  static constexpr double kMaxTapMs = 100.0;

  void SetRoom(Room room) { room_.store(static_cast<int>(room), std::memory_order_relaxed); }
  void SetBypass(bool on) { bypass_.store(on, std::memory_order_relaxed); }
  // Scales the preset's wet level: 1 as designed, 0 none, up to 2.
  void SetWetScale(float s) { wetScale_.store(s, std::memory_order_relaxed); }
  // Scales the preset's reverberation time: 0.5 to 2.
  void SetDecayScale(float s) { decayScale_.store(s, std::memory_order_relaxed); }
  Room CurrentRoom() const { return static_cast<Room>(room_.load(std::memory_order_relaxed)); }
  bool Bypassed() const { return bypass_.load(std::memory_order_relaxed); }

  void Configure(int rate, int channels) override;
  void Process(float* interleaved, int frames) noexcept override;
  void Flush() override;
  int64_t LatencyFrames() const override { return 0; }

 private:
  static constexpr int kCombs = 8;
  static constexpr int kAllPasses = 4;

  struct Line {  // a delay line of fixed length
    std::vector<float> buf;
    int pos = 0;
  };
  struct Comb {
    Line line;
    float feedback = 0;
    float store = 0;  // the damping filter's state
  };
  struct Side {
    std::array<Comb, kCombs> combs;
    std::array<Line, kAllPasses> allPasses;
  };

  void ApplyControls(int frames);
  void Clear();
  float RunSide(Side& side, float in, float damp);

  // Controls, written by any thread, read once per block by Process.
  std::atomic<int> room_{static_cast<int>(Room::kHall)};
  std::atomic<bool> bypass_{true};
  std::atomic<float> wetScale_{1.0f};
  std::atomic<float> decayScale_{1.0f};

  // Everything below belongs to the rendering thread (and Configure/Flush).
  int rate_ = 48000;
  int channels_ = 2;
  std::array<Side, 2> sides_;
  std::vector<float> history_;  // mono input history
  int historyPos_ = 0;
  std::vector<float> echo_;
  int echoPos_ = 0;
  int tapOld_ = 0, tapNew_ = 0;  // input taps, crossfaded on a room change
  Glide tapMix_;
  Glide mix_;        // 0 bypassed .. 1 on
  Glide wet_, echoLevel_, echoFeedback_, damping_;
  int appliedRoom_ = 0;
  float appliedDecay_ = 0;
  bool clean_ = true;  // the network holds nothing
};

}  // namespace quimbo::card
