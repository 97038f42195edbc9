// Threading: see wave_out_voice.h. Producer and consumer meet only in the atomics; the
// consumer takes the control block over when it reads a consistent copy of it. The producer's
// wait is a Dekker pair: it arms a wake point and then reads the positions; the consumer
// stores a position and then reads the wake point (all seq_cst), so one of them sees the other.
#include "platform/card/wave_out_voice.h"

#include <cerrno>
#include <ctime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

namespace quimbo::card {

namespace {
int RoundUpPow2(int n) {
  int p = 1024;
  while (p < n) p <<= 1;
  return p;
}
}  // namespace

uint64_t NewSegmentEpoch() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

WaveOutVoice::WaveOutVoice(int capacityFrames)
    : capacity_(RoundUpPow2(capacityFrames)),
      primeFrames_(std::min(kPrimeFrames, capacity_ / 2)),
      ringFrames_(capacity_ + primeFrames_),
      ring_(static_cast<float*>(std::calloc(static_cast<size_t>(ringFrames_) * 2, sizeof(float)))),
      fade_(kEdgeFadeFrames),
      fadeTail_(static_cast<size_t>(kEdgeFadeFrames) * 2, 0.0f) {
  // A raised cosine: the fade-in and the fade-out at the same frame add up to 1, and neither
  // steps at its ends.
  for (int k = 0; k < kEdgeFadeFrames; ++k) {
    const double s = std::sin(std::numbers::pi / 2 * (k + 1) / (kEdgeFadeFrames + 1));
    fade_[k] = static_cast<float>(s * s);
  }
  if (!ring_) throw std::bad_alloc();
  sem_init(&wake_, 0, 0);
}

WaveOutVoice::~WaveOutVoice() { sem_destroy(&wake_); }

// Seqlock without fences: each field store is a release and each field load an acquire, so a
// reader that sees any field of a newer version also sees the odd sequence number before it.
void WaveOutVoice::Publish(const Control& c) {
  const uint64_t s = seq_.load(std::memory_order_relaxed);
  seq_.store(s + 1, std::memory_order_relaxed);
  ctlEpoch_.store(c.epoch, std::memory_order_release);
  ctlStart_.store(c.startPos, std::memory_order_release);
  ctlBase_.store(c.baseFrame, std::memory_order_release);
  ctlEnd_.store(c.endPos, std::memory_order_release);
  ctlFresh_.store(c.fresh, std::memory_order_release);
  seq_.store(s + 2, std::memory_order_release);
}

bool WaveOutVoice::ReadControl(Control& c) const noexcept {
  // The producer rewrites the block in a few stores; a couple of tries nearly always get it.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const uint64_t s1 = seq_.load(std::memory_order_acquire);
    if (s1 & 1) continue;
    c.epoch = ctlEpoch_.load(std::memory_order_acquire);
    c.startPos = ctlStart_.load(std::memory_order_acquire);
    c.baseFrame = ctlBase_.load(std::memory_order_acquire);
    c.endPos = ctlEnd_.load(std::memory_order_acquire);
    c.fresh = ctlFresh_.load(std::memory_order_acquire);
    if (seq_.load(std::memory_order_relaxed) == s1) return true;
  }
  return false;
}

void WaveOutVoice::Begin(uint64_t epoch, int64_t baseFrame, bool fresh) {
  // The new segment starts where the producer writes next, behind the old frames; the consumer
  // skips to it once it is primed.
  producerCtl_ = Control{epoch, writePos_.load(std::memory_order_relaxed), baseFrame, -1, fresh};
  Publish(producerCtl_);
}

int WaveOutVoice::Free() const {
  const int64_t w = writePos_.load(std::memory_order_relaxed);
  const int64_t r = readPos_.load(std::memory_order_seq_cst);
  // A segment holds at most the steady capacity; until the consumer has taken it over, the old
  // frames before it still occupy the ring, and it may use the reserve behind them.
  const int64_t own = capacity_ - (w - std::max(r, producerCtl_.startPos));
  const int64_t physical = ringFrames_ - (w - r);
  return static_cast<int>(std::clamp<int64_t>(std::min(own, physical), 0, capacity_));
}

int WaveOutVoice::Buffered() const {
  const int64_t w = writePos_.load(std::memory_order_acquire);
  const int64_t r = std::max(readPos_.load(std::memory_order_acquire), producerCtl_.startPos);
  return static_cast<int>(std::clamp<int64_t>(w - r, 0, capacity_));
}

int WaveOutVoice::Write(const float* interleaved, int frames) {
  const int n = std::min(frames, Free());
  if (n <= 0) return 0;
  const int64_t w = writePos_.load(std::memory_order_relaxed);
  const int at = static_cast<int>(w % ringFrames_);
  const int first = std::min(n, ringFrames_ - at);
  std::memcpy(&ring_[static_cast<size_t>(at) * 2], interleaved, sizeof(float) * 2 * static_cast<size_t>(first));
  if (n > first) {
    std::memcpy(ring_.get(), interleaved + 2 * first, sizeof(float) * 2 * static_cast<size_t>(n - first));
  }
  writePos_.store(w + n, std::memory_order_release);
  return n;
}

void WaveOutVoice::EndOfData() {
  producerCtl_.endPos = writePos_.load(std::memory_order_relaxed);
  Publish(producerCtl_);
}

bool WaveOutVoice::SleepFor(std::chrono::milliseconds timeout) {
  if (timeout == kForever) {
    while (sem_wait(&wake_) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const int64_t ns = ts.tv_nsec + std::chrono::nanoseconds(timeout).count();
  ts.tv_sec += static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  while (sem_timedwait(&wake_, &ts) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool WaveOutVoice::WaitForRoom(int frames, std::chrono::milliseconds timeout) {
  frames = std::clamp(frames, 1, capacity_);
  const int64_t w = writePos_.load(std::memory_order_relaxed);
  const bool pending = appliedEpoch_.load(std::memory_order_seq_cst) != producerCtl_.epoch;
  // A segment not yet taken over needs only enough to be primed: the consumer then switches
  // to it, and the old frames' room comes free.
  if (pending) frames = std::min<int64_t>(frames, std::max<int64_t>(1, primeFrames_ - (w - producerCtl_.startPos)));
  if (Free() >= frames) return true;
  wakeAtRead_.store(std::max<int64_t>(0, w + frames - (pending ? ringFrames_ : capacity_)),
                    std::memory_order_seq_cst);
  if (Free() < frames) SleepFor(timeout);
  wakeAtRead_.store(-1, std::memory_order_seq_cst);
  return Free() >= frames;
}

bool WaveOutVoice::WaitForDrain(uint64_t epoch, std::chrono::milliseconds timeout) {
  if (DrainedEpoch() == epoch) return true;
  wakeAtDrain_.store(epoch, std::memory_order_seq_cst);
  if (DrainedEpoch() != epoch) SleepFor(timeout);
  wakeAtDrain_.store(0, std::memory_order_seq_cst);
  return DrainedEpoch() == epoch;
}

void WaveOutVoice::Wake() {
  // One pending post is enough to end a wait; more would only end later waits early.
  int pending = 0;
  sem_getvalue(&wake_, &pending);
  if (pending < 1) sem_post(&wake_);
}

void WaveOutVoice::Post() noexcept { sem_post(&wake_); }

bool WaveOutVoice::TakeOverNow(const Control& next, int64_t w) const noexcept {
  const int64_t r = readPos_.load(std::memory_order_relaxed);
  if (next.endPos >= 0 || w - next.startPos >= primeFrames_) return true;  // ready to be heard
  if (!Running() || !wasRunning_ || cur_.epoch == 0) return true;         // nothing to carry on
  if (w - r >= ringFrames_) return true;  // the producer needs the old frames' room to go on
  const int64_t oldEnd = cur_.endPos >= 0 ? std::min(cur_.endPos, next.startPos) : next.startPos;
  return r >= oldEnd;  // the old sound is out
}

void WaveOutVoice::TakeOver(const Control& next) noexcept {
  readPos_.store(next.startPos, std::memory_order_seq_cst);
  played_ = 0;
  tail_ = 0;
  primed_ = false;
  heard_.store(next.baseFrame, std::memory_order_release);
  cur_ = next;
  appliedEpoch_.store(next.epoch, std::memory_order_seq_cst);
  // The old frames' room is free now.
  if (wakeAtRead_.load(std::memory_order_seq_cst) >= 0 && wakeAtRead_.exchange(-1) >= 0) Post();
}

void WaveOutVoice::CaptureTail(int64_t limit) noexcept {
  const int64_t r = readPos_.load(std::memory_order_relaxed);
  const int n = static_cast<int>(std::clamp<int64_t>(limit - r, 0, kEdgeFadeFrames));
  int at = static_cast<int>(r % ringFrames_);
  for (int i = 0; i < n; ++i) {
    // Over all kEdgeFadeFrames, or as steeply as the frames left allow.
    const float g = gain_ * (1.0f - fade_[static_cast<size_t>(i) * kEdgeFadeFrames / n]);
    fadeTail_[2 * i] = ring_[2 * static_cast<size_t>(at)] * g;
    fadeTail_[2 * i + 1] = ring_[2 * static_cast<size_t>(at) + 1] * g;
    if (++at == ringFrames_) at = 0;
  }
  tailFrames_ = n;
  tailAt_ = 0;
}

int WaveOutVoice::MixTail(float* out, int frames) noexcept {
  const int n = std::min(frames, tailFrames_ - tailAt_);
  for (int i = 0; i < n; ++i) {
    out[2 * i] += fadeTail_[2 * static_cast<size_t>(tailAt_ + i)];
    out[2 * i + 1] += fadeTail_[2 * static_cast<size_t>(tailAt_ + i) + 1];
  }
  tailAt_ += n;
  return n;
}

void WaveOutVoice::MixFrames(float* out, int64_t r, int take) noexcept {
  const float target = targetGain_.load(std::memory_order_relaxed);
  const float step = take > 0 ? (target - gain_) / static_cast<float>(take) : 0.0f;
  float g = gain_;
  int at = static_cast<int>(r % ringFrames_);
  if (fadeInPending_ && take > 0) {
    fadeInPending_ = false;
    fadeInAt_ = 0;
  }
  if (step == 0.0f && fadeInAt_ < 0) {
    // Steady gain, no fade: the same products as below, in runs up to the ring's end.
    for (int done = 0; done < take;) {
      const int run = std::min(take - done, ringFrames_ - at);
      const float* from = &ring_[2 * static_cast<size_t>(at)];
      float* to = out + 2 * static_cast<size_t>(done);
      for (int i = 0; i < 2 * run; ++i) to[i] += from[i] * g;
      done += run;
      at = 0;
    }
    if (take > 0) gain_ = target;
    return;
  }
  for (int i = 0; i < take; ++i) {
    g += step;
    float gi = g;
    if (fadeInAt_ >= 0) {
      gi *= fade_[fadeInAt_];
      if (++fadeInAt_ == kEdgeFadeFrames) fadeInAt_ = -1;
    }
    out[2 * i] += ring_[2 * static_cast<size_t>(at)] * gi;
    out[2 * i + 1] += ring_[2 * static_cast<size_t>(at) + 1] * gi;
    if (++at == ringFrames_) at = 0;
  }
  if (take > 0) gain_ = target;
}

bool WaveOutVoice::Ready() const noexcept {
  if (!Running()) return false;
  const int64_t w = writePos_.load(std::memory_order_acquire);
  Control c;
  if (!ReadControl(c)) return true;  // a change under way: let Consume look again
  const int64_t r = readPos_.load(std::memory_order_relaxed);
  if (c.epoch != cur_.epoch) {
    // A producer waiting for room goes on once the consumer takes the segment over.
    if (wakeAtRead_.load(std::memory_order_seq_cst) >= 0) return true;
    if (!TakeOverNow(c, w)) return true;  // the old sound carries on
    // Sound at once, or a producer stuck behind the old frames that only the switch frees.
    return c.endPos >= 0 || w - c.startPos >= primeFrames_ || w - r >= ringFrames_;
  }
  const int64_t avail = w - r;
  const bool endKnown = c.endPos >= 0;
  return avail >= primeFrames_ || (avail > 0 && (primed_ || endKnown)) ||
         (endKnown && c.epoch != DrainedEpoch());
}

int WaveOutVoice::Consume(float* out, int frames, int64_t latencyFrames) noexcept {
  const bool running = Running();
  if (forget_.load(std::memory_order_acquire) && forget_.exchange(false, std::memory_order_acq_rel)) {
    tailFrames_ = tailAt_ = 0;
    stoppedInSound_ = fadeInPending_ = false;
    fadeInAt_ = -1;
  }
  // Frames up to `limit` belong to the current segment.
  int64_t limit = writePos_.load(std::memory_order_acquire);
  Control c;
  bool unsure = false;      // the control block is being rewritten right now
  bool carryingOn = false;  // a new segment waits while the old sound plays on
  const bool known = ReadControl(c);
  // What the current segment still has, before a new one takes over.
  const int64_t own = !known ? readPos_.load(std::memory_order_relaxed)
                             : (c.epoch != cur_.epoch ? std::min(limit, c.startPos) : limit);
  const bool sounding = wasRunning_ && primed_ && cur_.epoch != 0;
  if (sounding && !running) {
    // Stopped: what would have come next fades out, and stays to be played again.
    CaptureTail(own);
    stoppedInSound_ = tailFrames_ > 0;
    fadeInPending_ = false;
    fadeInAt_ = -1;
  }
  if (!known) {
    unsure = true;
    limit = own;  // cannot tell which segment they are
  } else if (c.epoch != cur_.epoch) {
    if (TakeOverNow(c, limit)) {
      if (sounding && running) {
        // A seek while it sounds: the old sound fades out under the new one. Out of silence
        // (the old sound had ended) the new one starts as it is.
        CaptureTail(own);
        fadeInPending_ = tailFrames_ > 0;
        fadeInAt_ = -1;
      }
      if (c.fresh) {
        // Another stream: it starts as it is, once the old one's fade is out.
        stoppedInSound_ = fadeInPending_ = false;
        fadeInAt_ = -1;
      }
      TakeOver(c);
    } else {
      carryingOn = true;
      limit = std::min(limit, c.startPos);
    }
  } else {
    cur_.endPos = c.endPos;
  }
  if (running && !wasRunning_ && stoppedInSound_) {
    stoppedInSound_ = false;
    fadeInPending_ = true;
    fadeInAt_ = -1;
  }
  wasRunning_ = running;
  // After a seek or a new stream the old sound fades out first and the new one comes after it:
  // overlapping, the two would step further than either.
  const int lead = std::min(frames, tailFrames_ - tailAt_);
  const int tailed = MixTail(out, frames);
  if (!running || cur_.epoch == 0) return tailed;

  const int64_t r = readPos_.load(std::memory_order_relaxed);
  const int64_t avail = std::max<int64_t>(0, limit - r);
  const bool endKnown = cur_.endPos >= 0;
  if (!primed_) {
    primed_ = avail >= primeFrames_ || endKnown || carryingOn;
    // Out of silence the gain needs no ramp: start at the level asked for.
    if (primed_) gain_ = targetGain_.load(std::memory_order_relaxed);
  }

  int take = 0;
  if (primed_) {
    take = static_cast<int>(std::min<int64_t>(avail, frames - lead));
    MixFrames(out + 2 * static_cast<size_t>(lead), r, take);
    readPos_.store(r + take, std::memory_order_seq_cst);
    played_ += take;
    if (take < frames - lead && !endKnown && !carryingOn && !unsure) primed_ = false;  // ran dry: buffer up again
    int64_t at2 = wakeAtRead_.load(std::memory_order_seq_cst);
    if (at2 >= 0 && r + take >= at2 && wakeAtRead_.compare_exchange_strong(at2, -1)) Post();
  }
  const bool atEnd = endKnown && r + take >= cur_.endPos;
  if (atEnd) tail_ += frames - lead - take;
  // The position first: whoever sees the drain reads the final position.
  const int64_t held = std::max<int64_t>(0, latencyFrames - tail_);
  heard_.store(cur_.baseFrame + std::max<int64_t>(0, played_ - held), std::memory_order_release);
  if (atEnd) {
    if (tail_ >= latencyFrames && drainedEpoch_.load(std::memory_order_relaxed) != cur_.epoch) {
      drainedEpoch_.store(cur_.epoch, std::memory_order_seq_cst);
      uint64_t waiting = cur_.epoch;
      if (wakeAtDrain_.load(std::memory_order_seq_cst) == waiting &&
          wakeAtDrain_.compare_exchange_strong(waiting, 0)) {
        Post();
      }
    }
  }
  return std::max(take, tailed);
}

}  // namespace quimbo::card
