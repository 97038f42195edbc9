// One stream into the card's wave-out line: a single-producer single-consumer ring of
// interleaved stereo float frames at the card's rate, with a small control block through which
// the producer starts a new segment (after a seek or a new file) and marks its end.
//
// Threading: the producer methods (Begin, Write, Free, EndOfData) are called by one thread at a
// time (the media decoder); the consumer side (Consume) only by the card's rendering thread;
// the observers (AppliedEpoch, HeardFrames, DrainedEpoch) and the control setters (SetRunning,
// SetGain) from any thread. Shared fields are atomics; the control block is a seqlock written
// only by the producer, so the consumer never waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace quimbo::card {

// A segment number never handed out before in this process, for WaveOutVoice::Begin.
uint64_t NewSegmentEpoch();

class WaveOutVoice {
 public:
  explicit WaveOutVoice(int capacityFrames);
  WaveOutVoice(const WaveOutVoice&) = delete;
  WaveOutVoice& operator=(const WaveOutVoice&) = delete;

  // ---- producer ----
  // Drops everything not yet played and starts segment `epoch` (a number never used before on
  // any voice) whose first frame is frame `baseFrame` of the stream. Playback position becomes
  // baseFrame once the consumer has taken the segment over.
  void Begin(uint64_t epoch, int64_t baseFrame);
  // Copies up to `frames` frames; returns how many fitted.
  int Write(const float* interleaved, int frames);
  int Free() const;
  // No more frames follow in this segment: once they are heard, DrainedEpoch becomes its epoch.
  void EndOfData();
  int Capacity() const { return capacity_; }

  // ---- controls, any thread ----
  // A voice that is not running is not consumed: its position holds.
  void SetRunning(bool on) { running_.store(on, std::memory_order_release); }
  bool Running() const { return running_.load(std::memory_order_acquire); }
  // Linear gain, reached smoothly over one rendered block.
  void SetGain(float gain) { targetGain_.store(gain, std::memory_order_relaxed); }

  // ---- observers, any thread ----
  uint64_t AppliedEpoch() const { return appliedEpoch_.load(std::memory_order_acquire); }
  // Frames of the stream heard so far: the segment's base plus what was handed to the device,
  // minus what the device still holds.
  int64_t HeardFrames() const { return heard_.load(std::memory_order_acquire); }
  uint64_t DrainedEpoch() const { return drainedEpoch_.load(std::memory_order_acquire); }
  // Frames of the current segment not yet played (producer side).
  int Buffered() const;

  // ---- consumer: the card's rendering thread ----
  // Adds up to `frames` frames into `out` (interleaved stereo), gain applied.
  void Consume(float* out, int frames, int64_t latencyFrames) noexcept;
  // True when Consume would take sound now.
  bool Ready() const noexcept;

  // A segment starts playing only once this many frames are buffered (or its end is known), so
  // a fresh start or a seek does not stutter on the first blocks.
  static constexpr int kPrimeFrames = 4096;
  int PrimeFrames() const { return primeFrames_; }

 private:
  struct Control {
    uint64_t epoch;
    int64_t startPos;  // ring position where the segment's first frame is
    int64_t baseFrame;
    int64_t endPos;  // ring position after its last frame, -1 while unknown
  };
  void Publish(const Control& c);
  bool ReadControl(Control& c) const noexcept;

  const int capacity_;  // frames, a power of two
  const int primeFrames_;
  std::vector<float> ring_;

  // Ring positions count frames from the voice's creation; index = position & (capacity - 1).
  std::atomic<int64_t> writePos_{0};  // written by the producer
  std::atomic<int64_t> readPos_{0};   // written by the consumer

  // Seqlock: odd while the producer rewrites the fields.
  std::atomic<uint64_t> seq_{0};
  std::atomic<uint64_t> ctlEpoch_{0};
  std::atomic<int64_t> ctlStart_{0};
  std::atomic<int64_t> ctlBase_{0};
  std::atomic<int64_t> ctlEnd_{-1};
  Control producerCtl_{0, 0, 0, -1};  // producer's own copy

  std::atomic<bool> running_{false};
  std::atomic<float> targetGain_{1.0f};

  std::atomic<uint64_t> appliedEpoch_{0};
  std::atomic<int64_t> heard_{0};
  std::atomic<uint64_t> drainedEpoch_{0};

  // Consumer-only state.
  Control cur_{0, 0, 0, -1};
  int64_t played_ = 0;  // frames of this segment handed to the device
  int64_t tail_ = 0;    // frames rendered after the segment's end
  bool primed_ = false;
  float gain_ = 1.0f;
};

}  // namespace quimbo::card
