// One stream into the card's wave-out line: a single-producer single-consumer ring of
// interleaved stereo float frames at the card's rate, with a small control block through which
// the producer starts a new segment (after a seek or a new file) and marks its end.
//
// A new segment is written behind the old one's unplayed frames, into a reserve the producer
// never fills in steady play, so it can be primed at once; the consumer keeps playing the old
// frames until the new segment is primed and then switches in the same block. A seek is heard
// as soon as its first frames are decoded, with no silence in between.
//
// Threading: the producer methods (Begin, Write, Free, EndOfData, WaitForRoom, WaitForDrain)
// are called by one thread at a time (the media decoder); the consumer side (Consume, Ready)
// only by the card's rendering thread; the observers (AppliedEpoch, HeardFrames, DrainedEpoch),
// the control setters (SetRunning, SetGain) and Wake from any thread. Shared fields are
// atomics; the control block is a seqlock written only by the producer, so the consumer never
// waits. The consumer wakes a waiting producer with a semaphore post: no lock, no allocation.
#pragma once

#include <semaphore.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace quimbo::card {

// A segment number never handed out before in this process, for WaveOutVoice::Begin.
uint64_t NewSegmentEpoch();

class WaveOutVoice {
 public:
  explicit WaveOutVoice(int capacityFrames);
  ~WaveOutVoice();
  WaveOutVoice(const WaveOutVoice&) = delete;
  WaveOutVoice& operator=(const WaveOutVoice&) = delete;

  static constexpr std::chrono::milliseconds kForever = std::chrono::milliseconds::max();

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
  // Frames the ring holds in steady play.
  int Capacity() const { return capacity_; }
  // Sleeps until Free() >= frames (at most Capacity(); for a segment the consumer has not yet
  // taken over, at most what primes it), Wake() is called or `timeout` passes. True when the
  // room is there.
  bool WaitForRoom(int frames, std::chrono::milliseconds timeout = kForever);
  // Sleeps until DrainedEpoch() == epoch, Wake() is called or `timeout` passes. True when
  // drained.
  bool WaitForDrain(uint64_t epoch, std::chrono::milliseconds timeout = kForever);

  // ---- any thread ----
  // Ends the producer's current or next wait at once: a command wants the producer back. A
  // wait may also end early on its own; callers check their condition again.
  void Wake();
  // A voice that is not running is not consumed: its position holds.
  void SetRunning(bool on) { running_.store(on, std::memory_order_release); }
  bool Running() const { return running_.load(std::memory_order_acquire); }
  // Linear gain, reached smoothly over one rendered block.
  void SetGain(float gain) { targetGain_.store(gain, std::memory_order_relaxed); }

  // ---- observers, any thread ----
  uint64_t AppliedEpoch() const { return appliedEpoch_.load(std::memory_order_seq_cst); }
  // Frames of the stream heard so far: the segment's base plus what was handed to the device,
  // minus what the device still holds.
  int64_t HeardFrames() const { return heard_.load(std::memory_order_acquire); }
  uint64_t DrainedEpoch() const { return drainedEpoch_.load(std::memory_order_seq_cst); }
  // Frames of the current segment not yet played (producer side).
  int Buffered() const;
  // Frames the ring holds, of whatever segment, not yet taken by the consumer (any thread).
  int Held() const {
    const int64_t held = writePos_.load(std::memory_order_acquire) - readPos_.load(std::memory_order_acquire);
    return static_cast<int>(std::clamp<int64_t>(held, 0, ringFrames_));
  }

  // ---- consumer: the card's rendering thread ----
  // Adds up to `frames` frames into `out` (interleaved stereo), gain applied; returns how many
  // frames of sound it took from the ring.
  int Consume(float* out, int frames, int64_t latencyFrames) noexcept;
  // True when Consume would take sound now, or must run to let the producer go on.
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
  // Consumer: whether segment `next` (not yet taken over) replaces the current one now, with
  // the producer at `writePos`.
  bool TakeOverNow(const Control& next, int64_t writePos) const noexcept;
  void TakeOver(const Control& next) noexcept;
  void Post() noexcept;
  bool SleepFor(std::chrono::milliseconds timeout);

  const int capacity_;     // frames held in steady play, a power of two
  const int primeFrames_;  // also the reserve kept free for the next segment
  const int ringFrames_;   // capacity_ + primeFrames_
  std::vector<float> ring_;

  // Ring positions count frames from the voice's creation; index = position % ringFrames_.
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

  // The producer's wait: it arms one of these (seq_cst, against the consumer's seq_cst
  // position stores) and the consumer that meets it disarms it and posts once.
  sem_t wake_;
  std::atomic<int64_t> wakeAtRead_{-1};  // post when readPos_ reaches it, or at a takeover
  std::atomic<uint64_t> wakeAtDrain_{0};  // post when this epoch drains

  // Consumer-only state.
  Control cur_{0, 0, 0, -1};
  int64_t played_ = 0;  // frames of this segment handed to the device
  int64_t tail_ = 0;    // frames rendered after the segment's end
  bool primed_ = false;
  bool wasRunning_ = false;  // running at the previous Consume: a seek continues the old sound
  float gain_ = 1.0f;
};

}  // namespace quimbo::card
