// The room environment: an algorithmic reverb of our own (a Schroeder/Moorer network: eight
// damped feedback combs in parallel and four all-passes in series per side, the two sides' delays
// set a little apart for width), after a pre-delay, with an optional late echo that the network
// also reverberates. Three rooms (RT60 of a noise burst's whole tail, as measured):
//   hall     about 2.1 s, 25 ms pre-delay;
//   pub      about 0.6 s, 6 ms pre-delay, dull walls;
//   stadium  about 3.4 s, 70 ms pre-delay and an echo from the far stand 280 ms later.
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
  double rt60Seconds;   // time for the low end of the tail to fall by 60 dB (highs die sooner)
  double damping;       // 0 bright .. 1 dull: high frequencies die sooner
  double preDelayMs;
  double wet;           // level of the reverb against the dry sound
  double echoLevel;     // of the late echo against the dry sound; 0: none
  double echoFeedback;  // how much of the echo comes back again
};
const RoomPreset& PresetOf(Room room);

class EnvironmentStage final : public DspStage {
 public:
  static constexpr double kEchoMs = 280.0;  // the far stand's echo
  static constexpr double kMaxPreDelayMs = 100.0;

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
  std::vector<float> preDelay_;  // mono input history
  int preDelayPos_ = 0;
  std::vector<float> echo_;
  int echoPos_ = 0;
  int tapOld_ = 0, tapNew_ = 0;  // pre-delay taps, crossfaded on a room change
  Glide tapMix_;
  Glide mix_;        // 0 bypassed .. 1 on
  Glide wet_, echoLevel_, echoFeedback_, damping_;
  int appliedRoom_ = 0;
  float appliedDecay_ = 0;
  bool clean_ = true;  // the network holds nothing
};

}  // namespace quimbo::card
