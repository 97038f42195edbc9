// Key shift: the pitch moves by -4 to +4 semitones while the tempo stays.
// At 0 the stage is out of the path (the block is left untouched, no latency).
//
// Each step stretches the sound in time by the pitch ratio (WsolaStretch, dsp_stretch.h: our own
// WSOLA with its splices lined up to a fraction of a frame, so a tone of any frequency goes on in
// phase), then resamples it back to its length (StreamResampler), which moves the pitch; sox's
// pitch effect is built the same way. Another stretch can stand in for ours (a StretchMaker):
// the effects benchmark runs SoundTouch's so, which splices at whole frames and leaves a tone
// whose period is not a whole number of frames 20 to 40 dB dirtier.
//
// A stretch may allocate when its ratio changes, so the stage makes one pair per
// step at Configure, each with its ratio fixed, and switches between them: the new one is fed from the
// moment of the change, and once it has its first output the stage crossfades to it. Every
// instance runs with the same fixed delay (LatencyFrames), measured at Configure, so the output
// keeps its place in time across a change; the card subtracts that delay from the position heard.
//
// Threading: SetSemitones from any thread (an atomic); Configure/Flush while nothing renders;
// Process and LatencyFrames on the rendering thread (LatencyFrames also from any thread: an
// atomic). Process never locks or allocates: every buffer is sized at Configure, and input is fed
// in pieces small enough for those sizes.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/card/dsp_chain.h"
#include "platform/card/dsp_parts.h"
#include "platform/card/dsp_resample.h"
#include "platform/card/dsp_stretch.h"

namespace quimbo::card {

class KeyStage final : public DspStage {
 public:
  static constexpr int kMinStep = -4;
  static constexpr int kMaxStep = 4;

  // The time stretch each step runs, made at Prepare with its ratio fixed; null: our own.
  using StretchMaker = std::unique_ptr<TimeStretch> (*)(int rate, int channels, double ratio);
  explicit KeyStage(StretchMaker maker = nullptr);
  ~KeyStage() override;

  void SetSemitones(int steps) { target_.store(steps, std::memory_order_relaxed); }
  int Semitones() const { return target_.load(std::memory_order_relaxed); }

  // Prepares the stage as well, unless it was told to prepare on demand.
  void Configure(int rate, int channels) override;
  // The measuring of the delay at Configure costs about as much as a few seconds of shifting:
  // a stage on demand leaves it, and all its shifting, to Prepare, and passes the sound through
  // unshifted until then. Set before Configure.
  void SetPreparedOnDemand(bool on) { onDemand_ = on; }
  // Measures the delay and readies every step. May run while another thread calls Process
  // (which takes the target up once it sees the stage ready, fading the shift in as any change),
  // but not beside Configure, Flush or another Prepare. Does nothing once ready.
  void Prepare();
  bool Ready() const { return ready_.load(std::memory_order_acquire); }
  void Process(float* interleaved, int frames) noexcept override;
  void Flush() override;
  // The delay of the shifted sound while a shift is heard; 0 at step 0.
  int64_t LatencyFrames() const override { return latency_.load(std::memory_order_relaxed); }
  // The delay every shifted step runs with, whether heard or not.
  int ShiftDelayFrames() const { return delay_; }

 private:
  static constexpr int kSteps = kMaxStep - kMinStep + 1;
  static constexpr int kPiece = 256;  // frames fed to the stretch at a time

  // One pitch step: its stretch and resampler, and the ring its output waits in until it is due.
  struct Shifter {
    std::unique_ptr<TimeStretch> stretch;
    StreamResampler resample;
    std::vector<float> ring;  // interleaved, capacity ringFrames
    int64_t written = 0, read = 0;
    int64_t fed = 0;  // frames fed since the last Restart
  };

  void Restart(Shifter& s);
  // Feeds `frames` frames through the pair, handing each batch that comes out (in staging_) to
  // `take`; `counting`: only how many come out matters (Configure measuring the delay).
  template <typename Take>
  void Feed(Shifter& s, const float* in, int frames, Take take, bool counting = false) noexcept;
  // Feeds `frames` frames of `in` and puts the shifted sound due for them into `out` (silence
  // while it is not yet due).
  void Run(Shifter& s, const float* in, float* out, int frames) noexcept;
  // All the sound a fed piece brings out is due from here on.
  bool Due(const Shifter& s) const { return s.fed >= delay_; }
  Shifter* At(int step) { return step == 0 ? nullptr : &shifters_[step - kMinStep]; }

  std::atomic<int> target_{0};          // written by any thread, read by Process
  std::atomic<int64_t> latency_{0};     // written by Process, read by any thread
  std::atomic<bool> ready_{false};      // set by Prepare once every step is, read by Process
  bool onDemand_ = false;

  const StretchMaker maker_;
  // Rendering thread (and Configure/Flush) only.
  int rate_ = 48000;
  int channels_ = 2;
  int delay_ = 0;
  int ringFrames_ = 0;
  std::array<Shifter, kSteps> shifters_;
  int current_ = 0;  // the step heard
  int next_ = 0;     // the step being faded in; == current_ when none
  Glide fade_;       // 0 current .. 1 next
  std::vector<float> scratchA_, scratchB_, staging_, stretched_;
};

}  // namespace quimbo::card
