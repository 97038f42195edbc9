// One stream into the card's wave-out line: a single-producer single-consumer ring of
// interleaved stereo float frames at the card's rate, with a small control block through which
// the producer starts a new segment (after a seek or a new file) and marks its end.
//
// A new segment is written behind the old one's unplayed frames, into a reserve the producer
// never fills in steady play, so it can be primed at once; the consumer keeps playing the old
// frames until the new segment is primed and then switches in the same block. A seek is heard
// as soon as its first frames are decoded, with no silence in between.
//
// No edge cuts the sound: at a seek the old sound's next frames fade out (kEdgeFadeFrames), then
// the new segment fades in from its first frame, the one its base names; a voice stopped while it
// sounds fades out the frames it would have played next, without consuming them, so its position
// holds and a restart fades in from that same frame. A segment that starts out of silence (a new
// stream, the start of a file) starts at full level, sample for sample; so does a fresh segment
// (another file) after the old sound has faded out in front of it.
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
#include <cstdlib>
#include <memory>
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
  // baseFrame once the consumer has taken the segment over. A `fresh` segment is another
  // stream (a new file): whatever the old sound was doing, it fades out and the new one then
  // starts at full level from its first frame, sample for sample.
  void Begin(uint64_t epoch, int64_t baseFrame, bool fresh = false);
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
  // Length of the fades at a seek, a stop and a restart: 5 ms at 48 kHz.
  static constexpr int kEdgeFadeFrames = 240;

  // The voice goes to a new owner: what the last one stopped in is not faded in again.
  void ForgetEdges() { forget_.store(true, std::memory_order_release); }

 private:
  struct Control {
    uint64_t epoch;
    int64_t startPos;  // ring position where the segment's first frame is
    int64_t baseFrame;
    int64_t endPos;  // ring position after its last frame, -1 while unknown
    bool fresh;      // another stream: no fade-in
  };
  void Publish(const Control& c);
  bool ReadControl(Control& c) const noexcept;
  // Consumer: whether segment `next` (not yet taken over) replaces the current one now, with
  // the producer at `writePos`.
  bool TakeOverNow(const Control& next, int64_t writePos) const noexcept;
  void TakeOver(const Control& next) noexcept;
  // Copies what the current segment would play next, up to `limit`, faded out, into fadeTail_.
  void CaptureTail(int64_t limit) noexcept;
  // Adds the fading tail into `out`; returns how many frames of it were added.
  int MixTail(float* out, int frames) noexcept;
  // Adds `take` frames from ring position `r` into `out`, the gain ramped and any fade-in applied.
  void MixFrames(float* out, int64_t r, int take) noexcept;
  void Post() noexcept;
  bool SleepFor(std::chrono::milliseconds timeout);

  const int capacity_;     // frames held in steady play, a power of two
  const int primeFrames_;  // also the reserve kept free for the next segment
  const int ringFrames_;   // capacity_ + primeFrames_
  // Zeroed by calloc: a voice the card never hands out keeps its ring's pages untouched, so they
  // cost no resident memory; the voice that plays writes them as it goes.
  struct FreeFloats {
    void operator()(float* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<float[], FreeFloats> ring_;

  // Ring positions count frames from the voice's creation; index = position % ringFrames_.
  std::atomic<int64_t> writePos_{0};  // written by the producer
  std::atomic<int64_t> readPos_{0};   // written by the consumer

  // Seqlock: odd while the producer rewrites the fields.
  std::atomic<uint64_t> seq_{0};
  std::atomic<uint64_t> ctlEpoch_{0};
  std::atomic<int64_t> ctlStart_{0};
  std::atomic<int64_t> ctlBase_{0};
  std::atomic<int64_t> ctlEnd_{-1};
  std::atomic<bool> ctlFresh_{false};
  Control producerCtl_{0, 0, 0, -1, false};  // producer's own copy

  std::atomic<bool> running_{false};
  std::atomic<bool> forget_{false};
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
  Control cur_{0, 0, 0, -1, false};
  int64_t played_ = 0;  // frames of this segment handed to the device
  int64_t tail_ = 0;    // frames rendered after the segment's end
  bool primed_ = false;
  bool wasRunning_ = false;  // running at the previous Consume: a seek continues the old sound
  float gain_ = 1.0f;
  std::vector<float> fade_;  // kEdgeFadeFrames gains rising from near 0 to near 1
  std::vector<float> fadeTail_;  // the old sound fading out, gain and fade applied
  int tailFrames_ = 0, tailAt_ = 0;  // of fadeTail_
  bool stoppedInSound_ = false;  // stopped while it sounded: the restart fades in
  bool fadeInPending_ = false;   // the next frames taken fade in
  int fadeInAt_ = -1;            // where in fade_ the fade-in is; -1 none
};

}  // namespace quimbo::card
