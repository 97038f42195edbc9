// The decoder thread's gapless joins: the queued file (or the next range of the same file) taken
// up at the end of the open one, the moment its first frame is heard, and the way back when a
// seek or a stop comes first. Threading: see media_decoder.h.
#include <algorithm>

#include "platform/card/wave_out_voice.h"
#include "platform/media/media_decoder.h"
#include "platform/media/media_input.h"

extern "C" {
#include <libswresample/swresample.h>
}

namespace quimbo::media {

std::chrono::milliseconds MediaEngine::Decoder::WaitLimit() const {
  // The face follows a join when its first frame is heard; nothing else wakes the decoder then.
  constexpr std::chrono::milliseconds kJoinLook{20};
  return joinFrame_ >= 0 && e_.state_.load() == kStatePlaying ? kJoinLook : card::WaveOutVoice::kForever;
}

void MediaEngine::Decoder::AwaitSuccessor(std::unique_lock<std::mutex>& lock) {
  // What is left to hear when the file ends anyway: room for the resampler's tail and a
  // successor named at the last moment, far above a card's block.
  const int keep = std::max(1, e_.rate_ / 10);
  while (!Interrupted() && e_.state_.load() == kStatePlaying && f_->audio >= 0 && f_->video < 0 &&
         (e_.queued_.empty() || joinFrame_ >= 0)) {
    const int room = voice_->Capacity() - keep;
    if (room <= 0 || voice_->Free() >= room) return;
    lock.unlock();
    voice_->WaitForRoom(room, WaitLimit());  // a name queued, a command or the room wakes it
    lock.lock();
    CheckJoinHeard();
  }
}

bool MediaEngine::Decoder::JoinNext(std::unique_lock<std::mutex>& lock) {
  // One join at a time; a file with pictures keeps its clock to itself; a seek target beyond
  // the sound leaves nothing to join to.
  if (e_.queued_.empty() || joinFrame_ >= 0 || dropFrames_ > 0 || f_->audio < 0 || f_->video >= 0) return false;
  const std::string path = e_.queued_;
  const MediaRange asked = e_.queuedRange_;
  const uint64_t changes = e_.queueChanges_;
  lock.unlock();
  auto next = std::make_unique<File>(path);
  MediaLength length;
  bool ok = OpenAndMeasure(*next, path, true, length) && next->audio >= 0 && next->video < 0;
  MediaTags tags;
  MediaRange range;
  if (ok) {
    SetReadBounds(next->fmt.get(), kGarbageBytes, 0);
    tags = ReadTags(next->fmt.get());
    const int rate = SoundRate(next->fmt.get());
    range = {OnSample(std::clamp(asked.start, 0.0, kMaxPosition), rate),
             asked.end > 0 ? OnSample(std::clamp(asked.end, 0.0, kMaxPosition), rate) : 0.0};
    ok = range.end <= 0 || range.end > range.start;
  }
  // The resampler goes on into the next file only from its first sample: past a range's end it
  // holds sound never to be heard, and a range from later on is primed afresh.
  if (ok && (rangeDone_ || range.start > 0)) {
    if (!rangeDone_ && swr_) ok = ConvertAndWrite(nullptr, 0);
    swr_.reset();
    swrFormat_ = -1;
  }
  // Seeking may read much of the file: outside the lock, which the owner's clock takes.
  const bool counting = ok && range.start > 0 && SeekQueuedBefore(*next, range.start);
  lock.lock();
  if (!ok || Interrupted() || e_.queueChanges_ != changes) return false;
  // Where the queued file's first frame will be: behind what is written and what the
  // resampler still holds of the file before it.
  const int64_t held = swr_ ? swr_get_delay(swr_.get(), rate_) : 0;
  joinFrame_ = segmentBase_ + segmentWritten_ + std::max<int64_t>(0, held);
  joinLength_ = length;
  joinTags_ = std::move(tags);
  beforeRange_ = range_;
  range_ = range;
  endFrame_ = RangeEndFrame(joinFrame_);
  rangeDone_ = false;
  before_ = std::move(e_.file_);
  e_.file_ = std::move(next);
  f_ = e_.file_.get();
  fmt_ = f_->fmt.get();
  logScope_.emplace(&f_->log);
  atStart_ = true;
  discardBefore_ = -1;
  errors_ = 0;
  checkResampler_ = swr_ != nullptr;
  if (range.start > 0) {  // sought above; its decoder is fresh and the resampler was let go
    counting_ = counting;
    counted_ = 0;
    atStart_ = false;
    discardBefore_ = range.start;
  }
  e_.joinDecoded_ = true;
  return true;
}

bool MediaEngine::Decoder::ContinueIntoQueued() {
  std::lock_guard<std::mutex> lock(e_.mu_);
  if (joinFrame_ >= 0 || Interrupted() || e_.queued_ != f_->log.path || range_.end <= 0) return false;
  const int rate = f_->audio >= 0 ? fmt_->streams[f_->audio]->codecpar->sample_rate : 0;
  const MediaRange& q = e_.queuedRange_;
  if (OnSample(q.start, rate) != range_.end) return false;
  joinFrame_ = endFrame_;
  joinLength_ = {e_.duration_.load(), e_.durationEstimated_};
  joinTags_ = e_.tags_;
  beforeRange_ = range_;
  range_ = {range_.end, q.end > 0 ? OnSample(q.end, rate) : 0.0};
  endFrame_ = RangeEndFrame(joinFrame_);
  e_.joinDecoded_ = true;
  return true;
}

void MediaEngine::Decoder::CheckJoinHeard(bool drained) {
  if (joinFrame_ < 0 || e_.seekPending_ || e_.epoch_ != segmentEpoch_) return;
  if (!drained && (voice_->AppliedEpoch() != segmentEpoch_ || voice_->HeardFrames() < joinFrame_)) return;
  e_.JoinHeardLocked(joinFrame_, range_, joinLength_.seconds, joinLength_.estimated, std::move(joinTags_));
  joinFrame_ = -1;
  before_.reset();
}

void MediaEngine::Decoder::UndoJoin() {
  if (joinFrame_ < 0) return;
  // The seek is in the file heard now; the queued one is opened again at its end.
  if (before_) {
    e_.file_.swap(before_);
    before_.reset();
    f_ = e_.file_.get();
    fmt_ = f_->fmt.get();
    logScope_.emplace(&f_->log);
  }
  range_ = beforeRange_;
  joinFrame_ = -1;
  atStart_ = false;
  checkResampler_ = false;
  e_.joinDecoded_ = false;
}

}  // namespace quimbo::media
