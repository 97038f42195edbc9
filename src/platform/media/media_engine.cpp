// Threading: see media_engine.h. The owner thread and the decoder thread meet under mu_ (the
// commands, the segment asked for, the state transition at the natural end) and under videoMu_
// (the picture queue). The File belongs to the owner until StartDecoder hands it to the decoder
// thread; StopDecoder joins the thread before the owner touches it again. The decoder's stages
// are in media_decoder.cpp.
#include "platform/media/media_engine.h"

#include <algorithm>
#include <cmath>

#include "platform/card/sound_card.h"
#include "platform/card/wave_out_voice.h"
#include "platform/media/media_decoder.h"
#include "platform/media/media_input.h"

namespace quimbo::media {

namespace {

// How much earlier than a stated length the sound may end without disproving it: the last
// frames' padding and rounding of the stated length stay well within this.
constexpr double kLengthSlack = 0.1;

float GainOf(int32_t volume, bool mute) {
  if (mute || volume <= -10000) return 0.0f;
  return static_cast<float>(std::pow(10.0, std::min(volume, 0) / 2000.0));
}

}  // namespace

bool OpenAndMeasure(MediaEngine::File& file, const std::string& path, bool prepare, MediaLength& length) {
  FileLogScope scope(&file.log);
  file.fmt = OpenLocalMedia(path);
  if (!file.fmt || !HasPlayableStream(file.fmt.get(), false)) return false;
  length = LengthOf(path, file.fmt.get());
  if (prepare) {
    if (!file.Prepare()) return false;
  } else if (length.seconds <= 0 && file.ReadInfo() && !HasPlayableStream(file.fmt.get(), true)) {
    return false;
  }
  if (length.seconds <= 0 && file.infoRead) length = LengthOf(path, file.fmt.get());
  return true;
}

int SoundRate(AVFormatContext* fmt) {
  const int audio = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  return audio >= 0 ? fmt->streams[audio]->codecpar->sample_rate : 0;
}

double OnSample(double seconds, int rate) {
  return rate > 0 ? static_cast<double>(std::llround(seconds * rate)) / rate : seconds;
}

double ProbeDuration(const std::string& path) {
  RouteFfmpegLog();
  MediaEngine::File file(path);
  MediaLength length;
  return OpenAndMeasure(file, path, false, length) ? length.seconds : 0;
}

MediaEngine::MediaEngine(EventPoster poster, std::shared_ptr<card::SoundCard> card)
    : poster_(std::move(poster)), card_(std::move(card)) {
  RouteFfmpegLog();
}

MediaEngine::~MediaEngine() { Close(); }

void MediaEngine::WakeDecoder() {
  cv_.notify_all();
  // The decoder may be waiting on the card instead, for room or for the drain.
  if (voice_) voice_->Wake();
}

void MediaEngine::Post(EngineEvent::Kind kind, uint64_t serial, int32_t oldState, int32_t newState) {
  if (!poster_) return;
  EngineEvent e;
  e.kind = kind;
  e.serial = serial;
  e.oldState = oldState;
  e.newState = newState;
  poster_(e);
}

void MediaEngine::SetStateLocked(int32_t state, bool post) {
  const int32_t old = state_.exchange(state, std::memory_order_acq_rel);
  if (post && old != state) Post(EngineEvent::Kind::kPlayStateChange, serial_.load(), old, state);
}

void MediaEngine::StopDecoder() {
  if (!decoder_) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    quit_ = true;
  }
  WakeDecoder();
  if (decoder_->thread.joinable()) decoder_->thread.join();
  decoder_.reset();
  quit_ = false;
}

void MediaEngine::Close() {
  CloseFile();
  if (voice_) {
    card_->ReleaseVoice(voice_);
    voice_ = nullptr;
  }
}

void MediaEngine::CloseFile() {
  // Stopped, the voice fades out what it would have played next; the next file starts in the
  // same voice once that is out, instead of a sound cut off mid-wave.
  if (voice_) voice_->SetRunning(false);
  StopDecoder();
  file_.reset();
  {
    std::lock_guard<std::mutex> lock(videoMu_);
    pictures_.clear();
  }
  std::lock_guard<std::mutex> lock(mu_);
  decode_ = false;
  seekPending_ = false;
  target_ = 0;
  epoch_ = 0;
  rangeStart_ = 0;
  rangeEnd_ = 0;
  originFrame_ = 0;
  originSeconds_ = 0;
  queued_.clear();
  ++queueChanges_;
  joinDecoded_ = false;
  duration_ = 0;
  durationEstimated_ = false;
  tags_ = {};
  imageWidth_ = 0;
  imageHeight_ = 0;
}

bool MediaEngine::Open(const std::string& path, const MediaRange& range) {
  const int32_t before = state_.load();
  CloseFile();
  serial_.fetch_add(1, std::memory_order_acq_rel);
  const bool finite = std::isfinite(range.start) && std::isfinite(range.end);
  const double start = finite ? std::clamp(range.start, 0.0, kMaxPosition) : 0.0;
  const double end = finite ? std::clamp(range.end, 0.0, kMaxPosition) : 0.0;
  const bool empty = !finite || (end > 0 && end <= start);
  auto file = std::make_unique<File>(path);
  MediaLength length;
  const bool opened = !empty && OpenAndMeasure(*file, path, autoStart_, length);

  std::unique_lock<std::mutex> lock(mu_);
  if (!opened) {
    state_.store(kStateNothingOpen);
    if (before != kStateNothingOpen) Post(EngineEvent::Kind::kPlayStateChange, serial_.load(), before, kStateNothingOpen);
    return false;
  }
  const int picture = PictureStream(file->fmt.get());
  if (picture >= 0) {
    imageWidth_ = file->fmt->streams[picture]->codecpar->width;
    imageHeight_ = file->fmt->streams[picture]->codecpar->height;
  }
  duration_ = length.seconds;
  durationEstimated_ = length.estimated;
  const int rate = SoundRate(file->fmt.get());
  rangeStart_ = OnSample(start, rate);
  rangeEnd_ = end > 0 ? OnSample(end, rate) : 0;
  target_ = rangeStart_;
  tags_ = ReadTags(file->fmt.get());
  file_ = std::move(file);
  state_.store(kStateStopped);
  if (before != kStateStopped) Post(EngineEvent::Kind::kPlayStateChange, serial_.load(), before, kStateStopped);
  lock.unlock();
  if (autoStart_) Play();
  return true;
}

bool MediaEngine::StartDecoder() {
  if (decoder_) return true;
  if (!file_) return false;
  if (!file_->prepared) {
    FileLogScope scope(&file_->log);
    // Still the owner's thread: the stream analysis is bounded as the measuring was.
    SetReadBounds(file_->fmt.get(), kMeasureBytes, kMeasureSeconds);
    if (!file_->Prepare()) return false;
    if (duration_ <= 0) {
      const MediaLength length = LengthOf(file_->log.path, file_->fmt.get());
      std::lock_guard<std::mutex> lock(mu_);
      duration_ = length.seconds;
      durationEstimated_ = length.estimated;
    }
  }
  if (file_->audio < 0 && file_->video < 0) return false;
  if (!card_) card_ = card::SoundCard::Shared();
  if (!voice_) voice_ = card_->AcquireVoice();
  if (!voice_) return false;
  rate_ = card_->Rate();
  ApplyGain();
  // Playing may read the whole file, but not gigabytes of it without a sound or picture.
  SetReadBounds(file_->fmt.get(), kGarbageBytes, 0);
  decoder_ = std::make_unique<Decoder>(*this);
  if (!decoder_->Ready()) {  // out of memory: this file does not open
    decoder_.reset();
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (epoch_ == 0) {
      epoch_ = card::NewSegmentEpoch();
      seekPending_ = true;
    }
  }
  decoder_->thread = std::thread([this] { decoder_->Run(); });
  return true;
}

void MediaEngine::Play() {
  const int32_t s = state_.load();
  if (s != kStateStopped && s != kStatePaused) return;
  if (!StartDecoder()) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!decoder_) {
      // Nothing in the file can be played after all.
      file_.reset();
      duration_ = 0;
      durationEstimated_ = false;
      imageWidth_ = imageHeight_ = 0;
      SetStateLocked(kStateNothingOpen, true);
    }
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    decode_ = true;
    SetStateLocked(kStatePlaying, true);
  }
  WakeDecoder();
  card_->SetVoiceRunning(voice_, true);
}

void MediaEngine::Pause() {
  std::lock_guard<std::mutex> lock(mu_);
  if (state_.load() != kStatePlaying) return;
  if (voice_) voice_->SetRunning(false);
  SetStateLocked(kStatePaused, true);
}

void MediaEngine::Stop() {
  std::unique_lock<std::mutex> lock(mu_);
  const int32_t s = state_.load();
  if (s != kStatePlaying && s != kStatePaused) return;
  if (voice_) voice_->SetRunning(false);
  // A new serial first: an end of stream already on its way belongs to the play that ended.
  serial_.fetch_add(1, std::memory_order_acq_rel);
  const double at = PositionLocked();
  decode_ = false;
  // A queued file already decoded behind the end goes with the seek (media_decoder.cpp).
  queued_.clear();
  ++queueChanges_;
  RequestSeekLocked(at);
  SetStateLocked(kStateStopped, true);
  lock.unlock();
  WakeDecoder();
}

double MediaEngine::PlayEnd() const {
  const double file = duration_.load(std::memory_order_acquire);
  const double end = rangeEnd_.load(std::memory_order_acquire);
  return end > 0 && (file <= 0 || end < file) ? end : file;
}

double MediaEngine::Duration() const {
  const double end = PlayEnd();
  const double start = rangeStart_.load(std::memory_order_acquire);
  return end > start ? end - start : 0.0;
}

double MediaEngine::PositionLocked() const {
  if (!voice_ || seekPending_ || voice_->AppliedEpoch() != epoch_ || rate_ <= 0) return target_;
  double heard = originSeconds_ + static_cast<double>(voice_->HeardFrames() - originFrame_) / rate_;
  if (rangeEnd_ > 0) heard = std::min(heard, rangeEnd_.load());
  const double duration = duration_.load(std::memory_order_relaxed);
  return duration > 0 && !durationEstimated_ ? std::min(heard, duration) : heard;
}

double MediaEngine::Position() const {
  std::lock_guard<std::mutex> lock(mu_);
  return std::max(0.0, PositionLocked() - rangeStart_);
}

void MediaEngine::RequestSeekLocked(double seconds) {
  // A length that is only an estimate (a VBR MP3 without its Xing header is timed by its first
  // frame's bit rate) bounds a seek no more than it bounds the position: the sound may go on
  // past it, and a seek past the real end ends the play there.
  const double file = durationEstimated_ ? 0.0 : duration_.load(std::memory_order_acquire);
  const double rangeEnd = rangeEnd_.load(std::memory_order_acquire);
  const double end = rangeEnd > 0 && (file <= 0 || rangeEnd < file) ? rangeEnd : file;
  target_ = std::clamp(seconds, rangeStart_.load(), std::max(rangeStart_.load(), end > 0 ? end : kMaxPosition));
  originFrame_ = 0;
  originSeconds_ = 0;
  epoch_ = card::NewSegmentEpoch();
  seekPending_ = true;
}

void MediaEngine::Seek(double seconds) {
  if (!std::isfinite(seconds)) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!file_ && !decoder_) return;
    RequestSeekLocked(rangeStart_ + std::clamp(seconds, 0.0, kMaxPosition));
  }
  WakeDecoder();
}

void MediaEngine::QueueNext(const std::string& path, const MediaRange& range) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (path == queued_ && range == queuedRange_) return;
    queued_ = path;
    queuedRange_ = range;
    ++queueChanges_;
    // Already decoded behind the open file's end and not yet heard: the open file plays on
    // from what is heard, and its end looks at the queue again.
    if (joinDecoded_) RequestSeekLocked(PositionLocked());
  }
  WakeDecoder();  // a decoder at the open file's end may be waiting for this name
}

MediaTags MediaEngine::Tags() const {
  std::lock_guard<std::mutex> lock(mu_);
  return tags_;
}

void MediaEngine::JoinHeardLocked(int64_t origin, const MediaRange& range, double duration, bool estimated,
                                  MediaTags tags) {
  serial_.fetch_add(1, std::memory_order_acq_rel);
  originFrame_ = origin;
  originSeconds_ = range.start;
  target_ = range.start;
  rangeStart_.store(range.start, std::memory_order_release);
  rangeEnd_.store(range.end, std::memory_order_release);
  duration_.store(duration, std::memory_order_release);
  durationEstimated_ = estimated;
  tags_ = std::move(tags);
  joinDecoded_ = false;
  // It was the queued file; the next one is the caller's to name.
  queued_.clear();
  ++queueChanges_;
  Post(EngineEvent::Kind::kAdvance, serial_.load(), 0, 0);
}

void MediaEngine::ApplyGain() {
  if (voice_) voice_->SetGain(GainOf(volume_, mute_));
}

void MediaEngine::SetVolume(int32_t volume) {
  volume_ = std::clamp(volume, -10000, 0);
  ApplyGain();
}

void MediaEngine::SetMute(bool on) {
  mute_ = on;
  ApplyGain();
}

void MediaEngine::SetPictureSize(int width, int height) {
  const bool none = width <= 0 || height <= 0;
  const uint32_t w = none ? 0 : static_cast<uint32_t>(std::min(width, kMaxPictureSide));
  const uint32_t h = none ? 0 : static_cast<uint32_t>(std::min(height, kMaxPictureSide));
  pictureSize_.store(w << 16 | h, std::memory_order_relaxed);
}

bool MediaEngine::CurrentVideoFrame(VideoFrame& frame) {
  double now = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    now = PositionLocked();  // pictures carry times in the file
  }
  std::lock_guard<std::mutex> lock(videoMu_);
  // Pictures whose successor is already due are late: skip them.
  while (pictures_.size() > 1 && pictures_[1].time <= now) pictures_.pop_front();
  if (pictures_.empty() || pictures_.front().time > now + 0.005) return false;
  QueuedPicture& p = pictures_.front();
  if (p.sequence == frame.sequence) return false;
  frame.width = p.width;
  frame.height = p.height;
  frame.pixels = p.pixels;
  frame.sequence = p.sequence;
  return true;
}

void MediaEngine::NaturalEndLocked(uint64_t drainedEpoch) {
  // A seek, a stop or a new file since the sound ran out makes this no end.
  if (drainedEpoch != epoch_ || seekPending_ || state_.load() != kStatePlaying) return;
  const uint64_t serial = serial_.load();
  voice_->SetRunning(false);
  decode_ = false;
  const double end = PositionLocked();
  // The length was a guess, or a stated one the sound ended well before (a header may claim a
  // minute for seconds of sound): now it is known. An end where the segment began decoded
  // nothing (a seek past the sound) and proves nothing.
  // A range that ended at its own end says nothing of the file's.
  const bool rangeEnded = rangeEnd_ > 0 && end >= rangeEnd_ - kLengthSlack;
  const bool disproved = end < PlayEnd() - kLengthSlack && end > target_;
  if (!rangeEnded && (durationEstimated_ || disproved)) {
    duration_.store(end, std::memory_order_release);
    durationEstimated_ = false;
  }
  RequestSeekLocked(end);  // the position stays at the end
  SetStateLocked(kStateStopped, true);
  Post(EngineEvent::Kind::kEndOfStream, serial, 0, 0);
}

}  // namespace quimbo::media
