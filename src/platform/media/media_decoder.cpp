// The decoder thread's stages. Threading: see media_decoder.h.
#include "platform/media/media_decoder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/card/sound_card.h"
#include "platform/card/wave_out_voice.h"
#include "platform/media/media_input.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace quimbo::media {

namespace {

// Damaged packets or unusable frames in a row after which a file counts as ended.
constexpr int kMaxDecodeErrors = 64;
// Pictures decoded ahead of the clock; the oldest goes when more come.
constexpr size_t kMaxQueuedPictures = 64;
// Seconds decoded before a seek target and thrown away.
constexpr double kSeekPreroll = 0.2;
// Sound fed to the resampler before a seek target, far more than its filter needs.
constexpr double kResamplerLead = 0.05;
// How long a picture shows when its stream names no frame rate.
constexpr double kDefaultPictureSeconds = 0.04;

double StreamSeconds(const AVStream* s, int64_t ts) {
  if (ts == AV_NOPTS_VALUE) return NAN;
  double t = ts * av_q2d(s->time_base);
  if (s->start_time != AV_NOPTS_VALUE) t -= s->start_time * av_q2d(s->time_base);
  return t;
}

// The input and output frames at which continuous resampling from `in` Hz to `out` Hz lands
// exactly on an output frame: every `in` input frames, `out` output frames.
struct Grid {
  int64_t in = 1, out = 1;
};
Grid GridOf(int inRate, int outRate) {
  const int64_t g = std::gcd(inRate, outRate);
  return g > 0 ? Grid{inRate / g, outRate / g} : Grid{};
}

// Sound that only a decode from the first packet gives as continuous play gives it: AAC's noise
// substitution and SBR's noise, and AC-3's dither of the coefficients it sends no bits for, draw
// on generators that run on through the whole stream; and a container that times packets more
// coarsely than a sample (Matroska and ASF count milliseconds) cannot place a frame after a seek
// to the sample. A seek up to this far into such a file (sound alone: pictures would all be
// decoded too) decodes and drops all before the target and counts its samples, some 0.3 s of
// work here at the bound (0.6 s for Opus). Further in, the usual lead: the noise then differs
// from continuous play's, or the sound sits a fraction of a millisecond off.
constexpr double kFromFirstPacketSeconds = 300;
// A time well before any stream's first packet (before its first sample by no more than an
// encoder's delay): a seek forward to it lands on the first packet.
constexpr double kBeforeFirstPacket = -10;

bool OnlyFromFirstPacket(const AVStream* s) {
  const AVCodecID codec = s->codecpar->codec_id;
  const bool noise = codec == AV_CODEC_ID_AAC || codec == AV_CODEC_ID_AAC_LATM || codec == AV_CODEC_ID_AC3 ||
                     codec == AV_CODEC_ID_EAC3;
  return noise || av_q2d(s->time_base) * s->codecpar->sample_rate > 1.0;
}

// Moves the demuxer a little before `target` seconds into the sound: decoders with overlapping
// frames or a bit reservoir need the frames before the target to get its first samples right;
// those are decoded and dropped. Rates with a coarse output grid (see StartPriming) land
// earlier by one grid step. A target that near the start lands on the first packet, which
// comes before the first sample by the encoder's delay: the start time is where the sound
// starts, not where its first packet is. True when it went to the first packet.
bool SeekBefore(AVFormatContext* fmt, int audio, bool pictures, double target, int outRate) {
  const AVStream* s = audio >= 0 ? fmt->streams[audio] : nullptr;
  const int inRate = s ? s->codecpar->sample_rate : 0;
  const double gridStep = inRate > 0 ? std::min(1.0, double(GridOf(inRate, outRate).in) / inRate) : 0.0;
  double from = std::min(target - kSeekPreroll - gridStep, kMaxPosition);
  const bool first =
      from <= 0 || (s && !pictures && OnlyFromFirstPacket(s) && target <= kFromFirstPacketSeconds);
  if (first) from = kBeforeFirstPacket;
  const int64_t start = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0;
  const int64_t ts =
      static_cast<int64_t>(from * AV_TIME_BASE) + std::clamp<int64_t>(start, -(int64_t(1) << 52), int64_t(1) << 52);
  if (av_seek_frame(fmt, -1, ts, first ? 0 : AVSEEK_FLAG_BACKWARD) >= 0 ||
      avformat_seek_file(fmt, -1, INT64_MIN, ts, INT64_MAX, 0) >= 0 || first) {
    return first;
  }
  // A demuxer that cannot find its way into the file (FLAC frames too long for its search, no
  // seek table) still finds its first packet; the decoder then plays forward to the target.
  // Its search may have read the file through more than once: that is not a file that never
  // decodes, so the reads start counting afresh.
  MarkProgress(fmt);
  return SeekBefore(fmt, audio, pictures, 0, outRate);
}

// MPEG audio layers I and II in floating point: the fixed-point decoders FFmpeg would pick
// shape their rounding with a state that runs through the stream, so after a seek they round
// differently from continuous play (about 80 dB apart).
const AVCodec* FindDecoder(AVCodecID id) {
  const char* name = id == AV_CODEC_ID_MP1 ? "mp1float" : id == AV_CODEC_ID_MP2 ? "mp2float" : nullptr;
  const AVCodec* codec = name ? avcodec_find_decoder_by_name(name) : nullptr;
  return codec ? codec : avcodec_find_decoder(id);
}

bool OpenDecoder(AVFormatContext* fmt, int index, CodecPtr& out) {
  const AVStream* s = fmt->streams[index];
  const AVCodec* codec = FindDecoder(s->codecpar->codec_id);
  if (!codec) return false;
  CodecPtr c(avcodec_alloc_context3(codec));
  if (!c || avcodec_parameters_to_context(c.get(), s->codecpar) < 0) return false;
  c->pkt_timebase = s->time_base;
  c->thread_count = 1;
  if (avcodec_open2(c.get(), codec, nullptr) < 0) return false;
  out = std::move(c);
  return true;
}

}  // namespace

// ---- the file --------------------------------------------------------------------------------

bool MediaEngine::File::ReadInfo() {
  if (!infoTried) {
    infoTried = true;
    LimitReadsTo(fmt.get(), kStreamInfoBytes);
    infoRead = avformat_find_stream_info(fmt.get(), nullptr) >= 0;
  }
  return infoRead;
}

bool MediaEngine::File::Prepare() {
  if (prepared) return audio >= 0 || video >= 0;
  prepared = true;
  if (!ReadInfo()) return false;
  AVFormatContext* f = fmt.get();
  audio = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio >= 0 && !PlayableAudio(f->streams[audio], true)) audio = -1;
  video = PictureStream(f);
  if (audio >= 0 && !OpenDecoder(f, audio, audioDec)) audio = -1;
  if (video >= 0 && !OpenDecoder(f, video, videoDec)) video = -1;
  return audio >= 0 || video >= 0;
}

// ---- the decoder -----------------------------------------------------------------------------

void ResamplerFreer::operator()(SwrContext* s) const { swr_free(&s); }
void ScalerFreer::operator()(SwsContext* s) const { sws_freeContext(s); }

MediaEngine::Decoder::Decoder(MediaEngine& engine)
    : e_(engine),
      f_(engine.file_.get()),
      fmt_(engine.file_->fmt.get()),
      voice_(engine.voice_),
      rate_(engine.rate_),
      packet_(av_packet_alloc()),
      frame_(av_frame_alloc()),
      range_{engine.rangeStart_.load(), engine.rangeEnd_.load()},
      endFrame_(RangeEndFrame(std::llround(range_.start * rate_))) {}

int64_t MediaEngine::Decoder::RangeEndFrame(int64_t first) const {
  return range_.end > 0 ? first + std::llround((range_.end - range_.start) * rate_) : INT64_MAX;
}

MediaEngine::Decoder::~Decoder() {
  av_channel_layout_uninit(&swrLayout_);
  av_channel_layout_uninit(&failedLayout_);
}

bool MediaEngine::Decoder::Interrupted() const { return e_.quit_ || e_.seekPending_ || !e_.decode_; }

bool MediaEngine::Decoder::WriteAll(const float* data, int frames) {
  const int capacity = voice_->Capacity();
  int64_t room = endFrame_ - segmentBase_ - segmentWritten_;
  if (frames >= room && ContinueIntoQueued()) room = endFrame_ - segmentBase_ - segmentWritten_;
  if (frames >= room) {
    frames = static_cast<int>(std::max<int64_t>(0, room));
    rangeDone_ = true;
  }
  while (frames > 0) {
    const int n = voice_->Write(data, frames);
    data += 2 * static_cast<size_t>(n);
    frames -= n;
    segmentWritten_ += n;
    if (frames == 0) break;
    std::unique_lock<std::mutex> lock(e_.mu_);
    if (Interrupted()) return false;
    lock.unlock();
    // Sleeps until about half the ring is free again, so a steady player wakes rarely; the
    // card wakes it, and so does every command (WakeDecoder).
    voice_->WaitForRoom(std::max(frames, capacity / 2), WaitLimit());
    lock.lock();
    if (Interrupted()) return false;
    CheckJoinHeard();
  }
  return true;
}

bool MediaEngine::Decoder::PadTo(double seconds) {
  const double span = std::clamp(seconds, 0.0, kMaxPosition) - segmentStart_;
  const int64_t want = std::llround(std::max(0.0, span) * rate_);
  if (want <= segmentWritten_) return true;
  if (silence_.empty()) silence_.assign(4096 * 2, 0.0f);
  while (segmentWritten_ < want && !rangeDone_) {
    const int n = static_cast<int>(std::min<int64_t>(4096, want - segmentWritten_));
    if (!WriteAll(silence_.data(), n)) return false;
  }
  return true;
}

bool MediaEngine::Decoder::ResamplerFits(const AVFrame* fr) const {
  AVChannelLayout in{};
  if (fr->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || fr->ch_layout.nb_channels <= 0) {
    av_channel_layout_default(&in, std::max(1, fr->ch_layout.nb_channels));
  } else {
    av_channel_layout_copy(&in, &fr->ch_layout);
  }
  const bool same = swr_ && swrFormat_ == fr->format && swrRate_ == fr->sample_rate &&
                    av_channel_layout_compare(&in, &swrLayout_) == 0;
  av_channel_layout_uninit(&in);
  return same;
}

bool MediaEngine::Decoder::ConfigureResampler(const AVFrame* fr) {
  AVChannelLayout in{};
  if (fr->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || fr->ch_layout.nb_channels <= 0) {
    av_channel_layout_default(&in, std::max(1, fr->ch_layout.nb_channels));
  } else {
    av_channel_layout_copy(&in, &fr->ch_layout);
  }
  auto same = [&](int format, int rate, const AVChannelLayout& layout) {
    return format == fr->format && rate == fr->sample_rate && av_channel_layout_compare(&in, &layout) == 0;
  };
  if ((swr_ && same(swrFormat_, swrRate_, swrLayout_)) || same(failedFormat_, failedRate_, failedLayout_)) {
    const bool ok = swr_ && same(swrFormat_, swrRate_, swrLayout_);
    av_channel_layout_uninit(&in);
    return ok;
  }
  swr_.reset();
  av_channel_layout_uninit(&swrLayout_);
  AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* made = nullptr;
  bool ok = swr_alloc_set_opts2(&made, &out, AV_SAMPLE_FMT_FLT, rate_, &in, static_cast<AVSampleFormat>(fr->format),
                                fr->sample_rate, 0, nullptr) >= 0;
  swr_.reset(made);
  if (ok) {
    // soxr at its high quality: flat to 0.91 of the lower Nyquist, images far below hearing.
    av_opt_set(swr_.get(), "resampler", "soxr", 0);
    av_opt_set_int(swr_.get(), "precision", 20, 0);
    if (in.nb_channels == 1) {
      // Mono goes to both sides at its own level (the default mix would lower it by 3 dB).
      const double matrix[2] = {1.0, 1.0};
      swr_set_matrix(swr_.get(), matrix, 1);
    }
    ok = swr_init(swr_.get()) >= 0;
  }
  if (!ok) {
    // Remember the refusal: retrying it for every packet costs more than the file is worth.
    swr_.reset();
    failedFormat_ = fr->format;
    failedRate_ = fr->sample_rate;
    av_channel_layout_uninit(&failedLayout_);
    failedLayout_ = in;
    return false;
  }
  swrFormat_ = fr->format;
  swrRate_ = fr->sample_rate;
  swrLayout_ = in;
  return true;
}

bool MediaEngine::Decoder::ConvertAndWrite(const uint8_t** in, int count) {
  const int cap = swr_get_out_samples(swr_.get(), count);
  if (cap <= 0) return true;
  if (audioOut_.size() < static_cast<size_t>(cap) * 2) audioOut_.resize(static_cast<size_t>(cap) * 2);
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(audioOut_.data())};
  const int got = swr_convert(swr_.get(), out, cap, in, count);
  if (got <= 0) return true;
  const int drop = static_cast<int>(std::min<int64_t>(got, dropFrames_));
  dropFrames_ -= drop;
  return drop == got || WriteAll(audioOut_.data() + 2 * static_cast<size_t>(drop), got - drop);
}

bool MediaEngine::Decoder::StartPriming(const AVFrame* fr, int& skip) {
  // From the first packet, the first frame decoded is continuous play's first, at 0.
  const double t0 = counting_ ? double(counted_) / fr->sample_rate
                              : StreamSeconds(fmt_->streams[f_->audio], fr->best_effort_timestamp);
  counted_ += fr->nb_samples;
  if (!std::isfinite(t0)) {
    discardBefore_ = -1;  // no time to place it by: played as it comes
    return true;
  }
  // Continuous play puts input frame k * grid.in on output frame k * grid.out exactly. A
  // resampler restarted at such a frame, with its filter primed over the lead, makes the very
  // samples continuous play makes; restarted anywhere else its output sits a fraction of a
  // sample off theirs.
  const Grid grid = GridOf(fr->sample_rate, rate_);
  const int64_t first = std::llround(std::clamp(t0, -kMaxPosition, kMaxPosition) * fr->sample_rate);
  const int64_t target = std::llround(std::clamp(discardBefore_, 0.0, kMaxPosition) * rate_);
  int64_t k = std::max<int64_t>(0, (target - std::llround(kResamplerLead * rate_)) / grid.out);
  if (k * grid.in < first) k = (first + grid.in - 1) / grid.in;  // landed late: the next point
  if (k * grid.out > target) {
    // No grid point before the target: the nearest output frame will do.
    const double t1 = t0 + double(fr->nb_samples) / fr->sample_rate;
    dropFrames_ = std::llround(std::clamp(discardBefore_ - t0, 0.0, t1 - t0) * rate_);
    discardBefore_ = -1;
    return true;
  }
  if (k * grid.in >= first + fr->nb_samples) return false;  // all before the priming
  skip = static_cast<int>(k * grid.in - first);
  dropFrames_ = target - k * grid.out;
  discardBefore_ = -1;
  return true;
}

MediaEngine::Decoder::Outcome MediaEngine::Decoder::HandleAudio(AVFrame* fr) {
  const int channels = fr->ch_layout.nb_channels;
  if (fr->sample_rate < kMinSampleRate || fr->sample_rate > kMaxSampleRate || fr->nb_samples <= 0 ||
      channels > kMaxChannels) {
    return Outcome::kUnusable;
  }
  if (checkResampler_) {
    checkResampler_ = false;
    // The file before the join ends in the resampler. Set up for this file's sound too, it goes
    // on into it as if the two were one; else it first gives out what it still holds.
    if (swr_ && !ResamplerFits(fr)) {
      if (!ConvertAndWrite(nullptr, 0)) return Outcome::kInterrupted;
      swr_.reset();
      swrFormat_ = -1;
    }
  }
  int skip = 0;
  if (discardBefore_ >= 0 && !StartPriming(fr, skip)) return Outcome::kUsed;
  if (!ConfigureResampler(fr)) return Outcome::kUnusable;
  inputPlanes_.assign(static_cast<size_t>(std::max(1, channels)), nullptr);
  const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(fr->format));
  const int planes = planar ? channels : 1;
  const size_t skipBytes = static_cast<size_t>(skip) *
                           static_cast<size_t>(av_get_bytes_per_sample(static_cast<AVSampleFormat>(fr->format))) *
                           static_cast<size_t>(planar ? 1 : channels);
  for (int c = 0; c < planes; ++c) inputPlanes_[c] = fr->extended_data[c] + skipBytes;
  return ConvertAndWrite(inputPlanes_.data(), fr->nb_samples - skip) ? Outcome::kUsed : Outcome::kInterrupted;
}

// Scales `fr` into a W x H picture, letterboxed, and queues it for `time`.
bool MediaEngine::Decoder::QueuePicture(AVFrame* fr, double time, double aspect, int W, int H) {
  aspect = std::clamp(aspect, 1.0 / H, double(W));
  int w = W;
  int h = static_cast<int>(std::lround(w / aspect));
  if (h > H) {
    h = H;
    w = static_cast<int>(std::lround(h * aspect));
  }
  w = std::clamp(w, 1, W);
  h = std::clamp(h, 1, H);
  sws_.reset(sws_getCachedContext(sws_.release(), fr->width, fr->height, static_cast<AVPixelFormat>(fr->format), w, h,
                              AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!sws_) return false;
  QueuedPicture p;
  p.time = time;
  p.width = W;
  p.height = H;
  p.pixels.assign(static_cast<size_t>(W) * H, 0xff000000u);
  const int x0 = (W - w) / 2;
  const int y0 = (H - h) / 2;
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(p.pixels.data() + static_cast<size_t>(y0) * W + x0),
                     nullptr, nullptr, nullptr};
  const int dstStride[4] = {W * 4, 0, 0, 0};
  sws_scale(sws_.get(), fr->data, fr->linesize, 0, fr->height, dst, dstStride);
  for (uint32_t& px : p.pixels) px |= 0xff000000u;
  std::lock_guard<std::mutex> lock(e_.videoMu_);
  p.sequence = e_.nextPictureSequence_++;
  e_.pictures_.push_back(std::move(p));
  if (e_.pictures_.size() > kMaxQueuedPictures) e_.pictures_.pop_front();
  return true;
}

MediaEngine::Decoder::Outcome MediaEngine::Decoder::HandleVideo(AVFrame* fr) {
  const AVStream* s = fmt_->streams[f_->video];
  const double t = StreamSeconds(s, fr->best_effort_timestamp);
  const double time = std::isfinite(t) ? std::clamp(t, 0.0, kMaxPosition) : segmentStart_;
  if (fr->width <= 0 || fr->height <= 0) return Outcome::kUnusable;
  double aspect = double(fr->width) / fr->height;
  const AVRational sar = av_guess_sample_aspect_ratio(fmt_, fmt_->streams[f_->video], fr);
  if (sar.num > 0 && sar.den > 0) aspect *= av_q2d(sar);
  // The size the drawer asked for; none asked, no picture, but the clock still follows them.
  const uint32_t size = e_.pictureSize_.load(std::memory_order_relaxed);
  const int W = static_cast<int>(size >> 16), H = static_cast<int>(size & 0xFFFF);
  if (W > 0 && H > 0 && !QueuePicture(fr, time, aspect, W, H)) return Outcome::kUnusable;
  AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
  const double shows = rate.num > 0 && rate.den > 0 ? std::min(1.0, av_q2d(av_inv_q(rate))) : kDefaultPictureSeconds;
  lastPictureEnd_ = std::max(lastPictureEnd_, time + shows);
  // Without a sound track the silence written up to each picture is the clock.
  if (f_->audio < 0) return PadTo(time) ? Outcome::kUsed : Outcome::kInterrupted;
  return Outcome::kUsed;
}

bool MediaEngine::Decoder::Decode(AVCodecContext* c, const AVPacket* pkt, bool audio) {
  const int sent = avcodec_send_packet(c, pkt);
  if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF) {
    ++errors_;
    return true;
  }
  while (true) {
    const int r = avcodec_receive_frame(c, frame_.get());
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) {
      ++errors_;
      break;
    }
    const Outcome o = audio ? HandleAudio(frame_.get()) : HandleVideo(frame_.get());
    av_frame_unref(frame_.get());
    if (o == Outcome::kInterrupted) return false;
    errors_ = o == Outcome::kUnusable ? errors_ + 1 : 0;
    if (o == Outcome::kUsed) MarkProgress(fmt_);
  }
  return true;
}

void MediaEngine::Decoder::SeekTo(double target) {
  counting_ = SeekBefore(fmt_, f_->audio, f_->video >= 0, target, rate_);
  counted_ = 0;
  atStart_ = false;
  if (f_->audioDec) avcodec_flush_buffers(f_->audioDec.get());
  if (f_->videoDec) avcodec_flush_buffers(f_->videoDec.get());
  if (swr_) {
    swr_.reset();  // drop the resampler's history
    swrFormat_ = -1;
  }
  discardBefore_ = target;
}

bool MediaEngine::Decoder::SeekQueuedBefore(File& file, double target) const {
  return SeekBefore(file.fmt.get(), file.audio, file.video >= 0, target, rate_);
}

void MediaEngine::Decoder::BeginSegment(double target, uint64_t epoch) {
  if (!(target <= 0 && atStart_)) SeekTo(target);
  dropFrames_ = 0;
  {
    std::lock_guard<std::mutex> lock(e_.videoMu_);
    e_.pictures_.clear();
  }
  segmentEpoch_ = epoch;
  segmentStart_ = target;
  segmentBase_ = std::llround(std::clamp(target, 0.0, kMaxPosition) * rate_);
  // Frames count from the file's start again.
  endFrame_ = RangeEndFrame(std::llround(range_.start * rate_));
  segmentWritten_ = 0;
  rangeDone_ = false;
  lastPictureEnd_ = target;
  ended_ = false;
  errors_ = 0;
  MarkProgress(fmt_);
  voice_->Begin(epoch, segmentBase_, firstSegment_);
  firstSegment_ = false;
}

bool MediaEngine::Decoder::Finish() {
  bool ok = true;
  if (f_->audioDec) ok = Decode(f_->audioDec.get(), nullptr, true);
  if (ok && f_->videoDec) ok = Decode(f_->videoDec.get(), nullptr, false);
  return ok;
}

bool MediaEngine::Decoder::EndSound() {
  bool ok = true;
  if (swr_) ok = ConvertAndWrite(nullptr, 0);
  // Pictures alone end when the last one has shown, whatever length the header claims.
  if (ok && f_->audio < 0) ok = PadTo(lastPictureEnd_);
  return ok;
}

bool MediaEngine::Decoder::Step(bool& interrupted) {
  interrupted = false;
  if (rangeDone_) return false;  // the range's end is the segment's end
  const int r = av_read_frame(fmt_, packet_.get());
  if (r < 0) {
    // The end, or a read error.
    interrupted = !Finish();
    return false;
  }
  atStart_ = false;
  bool ok = true;
  if (packet_->stream_index == f_->audio && f_->audioDec) {
    ok = Decode(f_->audioDec.get(), packet_.get(), true);
  } else if (packet_->stream_index == f_->video && f_->videoDec) {
    ok = Decode(f_->videoDec.get(), packet_.get(), false);
  }
  av_packet_unref(packet_.get());
  interrupted = !ok;
  return errors_ < kMaxDecodeErrors && !rangeDone_;
}

void MediaEngine::Decoder::AtEnd(std::unique_lock<std::mutex>& lock) {
  auto command = [&] { return Interrupted() || e_.state_.load() == kStatePlaying; };
  if (e_.state_.load() != kStatePlaying) {
    // Paused: nothing drains and nothing is due until a command.
    e_.cv_.wait(lock, command);
    return;
  }
  // All heard: whatever the join's frame was reckoned to be, it was heard.
  CheckJoinHeard(voice_->DrainedEpoch() == segmentEpoch_);
  if (voice_->DrainedEpoch() == segmentEpoch_ && joinFrame_ < 0) {
    e_.NaturalEndLocked(segmentEpoch_);
    return;
  }
  lock.unlock();
  voice_->WaitForDrain(segmentEpoch_, WaitLimit());  // the card or a command (WakeDecoder) ends it
  lock.lock();
}

void MediaEngine::Decoder::Run() {
  logScope_.emplace(&f_->log);
  std::unique_lock<std::mutex> lock(e_.mu_);
  while (!e_.quit_) {
    if (e_.seekPending_) {
      UndoJoin();
      const double target = e_.target_;
      const uint64_t epoch = e_.epoch_;
      e_.seekPending_ = false;
      lock.unlock();
      BeginSegment(target, epoch);
      lock.lock();
      continue;
    }
    if (!e_.decode_) {
      e_.cv_.wait(lock, [&] { return e_.quit_ || e_.seekPending_ || e_.decode_; });
      continue;
    }
    if (ended_) {
      AtEnd(lock);
      continue;
    }
    lock.unlock();
    bool interrupted = false;
    const bool more = Step(interrupted);
    lock.lock();
    CheckJoinHeard();
    if (!more && !interrupted && !e_.seekPending_) {
      AwaitSuccessor(lock);
      if (Interrupted()) continue;
      // A successor named again while the last one was being opened is opened in its place.
      bool joined = false;
      for (uint64_t seen = e_.queueChanges_ + 1; !joined && seen != e_.queueChanges_ && !Interrupted();) {
        seen = e_.queueChanges_;
        joined = JoinNext(lock);
      }
      if (joined || Interrupted()) continue;
      lock.unlock();
      const bool done = EndSound();
      lock.lock();
      if (done && !e_.seekPending_) {
        voice_->EndOfData();
        ended_ = true;
      }
    }
  }
  lock.unlock();
  logScope_.reset();  // the scope is this thread's
}

}  // namespace quimbo::media
