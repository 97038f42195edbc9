// Threading: see media_engine.h. The owner thread and the decoder thread meet under mu_ (the
// commands, the segment asked for, the state transition at the natural end) and under videoMu_
// (the picture queue). The File belongs to the owner until StartDecoder hands it to the decoder
// thread; StopDecoder joins the thread before the owner touches it again.
#include "platform/media/media_engine.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/card/sound_card.h"
#include "platform/card/wave_out_voice.h"
#include "platform/media/media_file.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace quimbo::media {

namespace {

// Damaged packets in a row after which a file counts as ended.
constexpr int kMaxDecodeErrors = 64;
// Pictures decoded ahead of the clock; the oldest goes when more come.
constexpr size_t kMaxQueuedPictures = 64;
// Seconds decoded before a seek target and thrown away.
constexpr double kSeekPreroll = 0.2;

double StreamSeconds(const AVStream* s, int64_t ts) {
  if (ts == AV_NOPTS_VALUE) return NAN;
  double t = ts * av_q2d(s->time_base);
  if (s->start_time != AV_NOPTS_VALUE) t -= s->start_time * av_q2d(s->time_base);
  return t;
}

float GainOf(int32_t volume, bool mute) {
  if (mute || volume <= -10000) return 0.0f;
  return static_cast<float>(std::pow(10.0, std::min(volume, 0) / 2000.0));
}

}  // namespace

double ProbeDuration(const std::string& path) {
  FormatPtr fmt = OpenLocalMedia(path);
  if (!fmt) return 0;
  double d = MediaDuration(path, fmt.get());
  if (d <= 0 && avformat_find_stream_info(fmt.get(), nullptr) >= 0) d = StatedDuration(fmt.get());
  return d;
}

struct MediaEngine::File {
  FormatPtr fmt;
  bool prepared = false;  // stream info read and decoders open
  int audio = -1;
  int video = -1;
  CodecPtr audioDec;
  CodecPtr videoDec;
};

namespace {

// Opens the decoders of the file's sound and picture streams. False when it has neither.
bool OpenDecoder(AVFormatContext* fmt, int index, CodecPtr& out) {
  const AVStream* s = fmt->streams[index];
  const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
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

// The decoder thread's own state: converters, buffers, where the current segment is.
struct MediaEngine::Decoder {
  std::thread thread;
  SwrContext* swr = nullptr;
  int swrFormat = -1, swrRate = 0;
  AVChannelLayout swrLayout{};
  SwsContext* sws = nullptr;
  std::vector<float> audioOut;
  std::vector<float> silence;
  std::vector<const uint8_t*> inputPlanes;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  uint64_t segmentEpoch = 0;
  double segmentStart = 0;      // seconds
  int64_t segmentWritten = 0;   // frames written into this segment
  double discardBefore = -1;    // seconds; sound decoded before this is dropped after a seek
  bool atStart = true;          // the demuxer has not moved since opening
  bool ended = false;           // EndOfData given for this segment
  int errors = 0;

  ~Decoder() {
    swr_free(&swr);
    av_channel_layout_uninit(&swrLayout);
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
  }
};

MediaEngine::MediaEngine(EventPoster poster, std::shared_ptr<card::SoundCard> card)
    : poster_(std::move(poster)), card_(std::move(card)) {}

MediaEngine::~MediaEngine() { Close(); }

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
  cv_.notify_all();
  if (decoder_->thread.joinable()) decoder_->thread.join();
  decoder_.reset();
  quit_ = false;
}

void MediaEngine::Close() {
  StopDecoder();
  if (voice_) {
    card_->ReleaseVoice(voice_);
    voice_ = nullptr;
  }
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
  duration_ = 0;
  imageWidth_ = 0;
  imageHeight_ = 0;
}

bool MediaEngine::Open(const std::string& path) {
  const int32_t before = state_.load();
  Close();
  serial_.fetch_add(1, std::memory_order_acq_rel);
  auto file = std::make_unique<File>();
  file->fmt = OpenLocalMedia(path);
  double duration = 0;
  if (file->fmt) {
    duration = MediaDuration(path, file->fmt.get());
    // The playing path reads the stream info anyway; the measuring path only when the header
    // states no length.
    if (autoStart_ || duration <= 0) {
      if (avformat_find_stream_info(file->fmt.get(), nullptr) < 0 && autoStart_) file->fmt.reset();
      if (file->fmt && duration <= 0) duration = StatedDuration(file->fmt.get());
    }
  }
  if (file->fmt && autoStart_) {
    AVFormatContext* fmt = file->fmt.get();
    file->audio = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    file->video = PictureStream(fmt);
    if (file->audio >= 0 && !OpenDecoder(fmt, file->audio, file->audioDec)) file->audio = -1;
    if (file->video >= 0 && !OpenDecoder(fmt, file->video, file->videoDec)) file->video = -1;
    file->prepared = true;
    if (file->audio < 0 && file->video < 0) file->fmt.reset();
  }
  if (file->fmt && !file->prepared) {
    bool any = false;
    for (unsigned i = 0; i < file->fmt->nb_streams; ++i) {
      const AVMediaType t = file->fmt->streams[i]->codecpar->codec_type;
      any = any || t == AVMEDIA_TYPE_AUDIO || t == AVMEDIA_TYPE_VIDEO;
    }
    if (!any) file->fmt.reset();
  }

  std::unique_lock<std::mutex> lock(mu_);
  if (!file->fmt) {
    state_.store(kStateNothingOpen);
    if (before != kStateNothingOpen) Post(EngineEvent::Kind::kPlayStateChange, serial_.load(), before, kStateNothingOpen);
    return false;
  }
  const int picture = PictureStream(file->fmt.get());
  if (picture >= 0) {
    imageWidth_ = file->fmt->streams[picture]->codecpar->width;
    imageHeight_ = file->fmt->streams[picture]->codecpar->height;
  }
  duration_ = duration;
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
    AVFormatContext* fmt = file_->fmt.get();
    if (avformat_find_stream_info(fmt, nullptr) < 0) return false;
    file_->audio = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    file_->video = PictureStream(fmt);
    if (file_->audio >= 0 && !OpenDecoder(fmt, file_->audio, file_->audioDec)) file_->audio = -1;
    if (file_->video >= 0 && !OpenDecoder(fmt, file_->video, file_->videoDec)) file_->video = -1;
    file_->prepared = true;
    if (duration_ <= 0) duration_ = StatedDuration(fmt);
  }
  if (file_->audio < 0 && file_->video < 0) return false;
  if (!card_) card_ = card::SoundCard::Shared();
  if (!voice_) voice_ = card_->AcquireVoice();
  if (!voice_) return false;
  rate_ = card_->Rate();
  ApplyGain();
  decoder_ = std::make_unique<Decoder>();
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (epoch_ == 0) {
      epoch_ = card::NewSegmentEpoch();
      seekPending_ = true;
    }
  }
  decoder_->thread = std::thread([this] { DecoderRun(); });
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
  cv_.notify_all();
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
  RequestSeekLocked(at);
  SetStateLocked(kStateStopped, true);
  lock.unlock();
  cv_.notify_all();
}

double MediaEngine::PositionLocked() const {
  if (!voice_ || seekPending_ || voice_->AppliedEpoch() != epoch_ || rate_ <= 0) return target_;
  const double heard = static_cast<double>(voice_->HeardFrames()) / rate_;
  return duration_ > 0 ? std::min(heard, duration_) : heard;
}

double MediaEngine::Position() const {
  std::lock_guard<std::mutex> lock(mu_);
  return PositionLocked();
}

void MediaEngine::RequestSeekLocked(double seconds) {
  target_ = std::max(0.0, duration_ > 0 ? std::min(seconds, duration_) : seconds);
  epoch_ = card::NewSegmentEpoch();
  seekPending_ = true;
}

void MediaEngine::Seek(double seconds) {
  if (!std::isfinite(seconds)) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!file_ && !decoder_) return;
    RequestSeekLocked(seconds);
  }
  cv_.notify_all();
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

bool MediaEngine::CurrentVideoFrame(VideoFrame& frame) {
  const double now = Position();
  std::lock_guard<std::mutex> lock(videoMu_);
  // Pictures whose successor is already due are late: skip them.
  while (pictures_.size() > 1 && pictures_[1].time <= now) pictures_.pop_front();
  if (pictures_.empty() || pictures_.front().time > now + 0.005) return false;
  QueuedPicture& p = pictures_.front();
  if (p.sequence == frame.sequence) return false;
  frame.pixels = p.pixels;
  frame.sequence = p.sequence;
  return true;
}

// ---- the decoder thread ----------------------------------------------------------------------

void MediaEngine::DecoderRun() {
  Decoder& d = *decoder_;
  File& f = *file_;
  AVFormatContext* fmt = f.fmt.get();
  const int capacity = voice_->Capacity();

  // Waits for room in the voice; false when a command wants the decoder back.
  auto interrupted = [&] { return quit_ || seekPending_ || !decode_; };
  auto writeAll = [&](const float* data, int frames) {
    while (frames > 0) {
      const int n = voice_->Write(data, frames);
      data += 2 * static_cast<size_t>(n);
      frames -= n;
      d.segmentWritten += n;
      if (frames == 0) break;
      std::unique_lock<std::mutex> lock(mu_);
      if (interrupted()) return false;
      // Sleep until about half the ring is free again, so a steady player wakes rarely.
      const int deficit = std::max(1, capacity / 2 - voice_->Free());
      auto wait = std::chrono::microseconds(int64_t(deficit) * 1000000 / rate_);
      // At real-time pace half the ring is a third of a second of sound: a long sleep is safe.
      wait = std::clamp(wait, std::chrono::microseconds(card_->Unpaced() ? 50 : 2000),
                        std::chrono::microseconds(card_->Unpaced() ? 200 : 250000));
      cv_.wait_for(lock, wait, interrupted);
      if (interrupted()) return false;
    }
    return true;
  };
  // Silence up to `seconds` into the file: keeps the clock going where there is no sound track.
  auto padTo = [&](double seconds) {
    const int64_t want = std::llround((seconds - d.segmentStart) * rate_);
    if (want <= d.segmentWritten) return true;
    if (d.silence.empty()) d.silence.assign(4096 * 2, 0.0f);
    while (d.segmentWritten < want) {
      const int n = static_cast<int>(std::min<int64_t>(4096, want - d.segmentWritten));
      if (!writeAll(d.silence.data(), n)) return false;
    }
    return true;
  };

  auto configureSwr = [&](const AVFrame* fr) {
    AVChannelLayout in{};
    if (fr->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || fr->ch_layout.nb_channels <= 0) {
      av_channel_layout_default(&in, std::max(1, fr->ch_layout.nb_channels));
    } else {
      av_channel_layout_copy(&in, &fr->ch_layout);
    }
    if (d.swr && d.swrFormat == fr->format && d.swrRate == fr->sample_rate &&
        av_channel_layout_compare(&in, &d.swrLayout) == 0) {
      av_channel_layout_uninit(&in);
      return true;
    }
    swr_free(&d.swr);
    av_channel_layout_uninit(&d.swrLayout);
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&d.swr, &out, AV_SAMPLE_FMT_FLT, rate_, &in, static_cast<AVSampleFormat>(fr->format),
                            fr->sample_rate, 0, nullptr) < 0) {
      av_channel_layout_uninit(&in);
      return false;
    }
    // A 16-tap filter, as other players use: half the work of the default, still clean.
    av_opt_set_int(d.swr, "filter_size", 16, 0);
    if (in.nb_channels == 1) {
      // Mono goes to both sides at its own level (the default mix would lower it by 3 dB).
      const double matrix[2] = {1.0, 1.0};
      swr_set_matrix(d.swr, matrix, 1);
    }
    if (swr_init(d.swr) < 0) {
      swr_free(&d.swr);
      av_channel_layout_uninit(&in);
      return false;
    }
    d.swrFormat = fr->format;
    d.swrRate = fr->sample_rate;
    d.swrLayout = in;
    return true;
  };

  auto convertAndWrite = [&](const uint8_t** in, int count) {
    const int cap = swr_get_out_samples(d.swr, count);
    if (cap <= 0) return true;
    if (d.audioOut.size() < static_cast<size_t>(cap) * 2) d.audioOut.resize(static_cast<size_t>(cap) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(d.audioOut.data())};
    const int got = swr_convert(d.swr, out, cap, in, count);
    if (got <= 0) return true;
    return writeAll(d.audioOut.data(), got);
  };

  auto handleAudio = [&](AVFrame* fr) {
    const AVStream* s = fmt->streams[f.audio];
    if (fr->sample_rate <= 0 || fr->nb_samples <= 0) return true;
    int skip = 0;
    if (d.discardBefore >= 0) {
      const double t0 = StreamSeconds(s, fr->best_effort_timestamp);
      if (!std::isnan(t0)) {
        const double t1 = t0 + double(fr->nb_samples) / fr->sample_rate;
        if (t1 <= d.discardBefore) return true;
        skip = std::clamp(static_cast<int>(std::lround((d.discardBefore - t0) * fr->sample_rate)), 0,
                          fr->nb_samples);
      }
      d.discardBefore = -1;
    }
    if (!configureSwr(fr)) return true;
    const int channels = fr->ch_layout.nb_channels;
    const int bps = av_get_bytes_per_sample(static_cast<AVSampleFormat>(fr->format));
    d.inputPlanes.assign(static_cast<size_t>(std::max(1, channels)), nullptr);
    std::vector<const uint8_t*>& in = d.inputPlanes;
    if (av_sample_fmt_is_planar(static_cast<AVSampleFormat>(fr->format))) {
      for (int c = 0; c < channels; ++c) in[c] = fr->extended_data[c] + static_cast<size_t>(skip) * bps;
    } else {
      in[0] = fr->extended_data[0] + static_cast<size_t>(skip) * bps * channels;
    }
    return convertAndWrite(in.data(), fr->nb_samples - skip);
  };

  auto handleVideo = [&](AVFrame* fr) {
    const AVStream* s = fmt->streams[f.video];
    const double t = StreamSeconds(s, fr->best_effort_timestamp);
    const double time = std::isnan(t) ? d.segmentStart : t;
    if (fr->width <= 0 || fr->height <= 0) return true;
    double aspect = double(fr->width) / fr->height;
    const AVRational sar = av_guess_sample_aspect_ratio(fmt, fmt->streams[f.video], fr);
    if (sar.num > 0 && sar.den > 0) aspect *= av_q2d(sar);
    int w = VideoFrame::kWidth;
    int h = static_cast<int>(std::lround(w / aspect));
    if (h > VideoFrame::kHeight) {
      h = VideoFrame::kHeight;
      w = static_cast<int>(std::lround(h * aspect));
    }
    w = std::clamp(w, 1, VideoFrame::kWidth);
    h = std::clamp(h, 1, VideoFrame::kHeight);
    d.sws = sws_getCachedContext(d.sws, fr->width, fr->height, static_cast<AVPixelFormat>(fr->format), w, h,
                                 AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.sws) return true;
    QueuedPicture p;
    p.time = time;
    p.pixels.assign(static_cast<size_t>(VideoFrame::kWidth) * VideoFrame::kHeight, 0xff000000u);
    const int x0 = (VideoFrame::kWidth - w) / 2;
    const int y0 = (VideoFrame::kHeight - h) / 2;
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(p.pixels.data() + static_cast<size_t>(y0) * VideoFrame::kWidth + x0),
                       nullptr, nullptr, nullptr};
    const int dstStride[4] = {VideoFrame::kWidth * 4, 0, 0, 0};
    sws_scale(d.sws, fr->data, fr->linesize, 0, fr->height, dst, dstStride);
    for (uint32_t& px : p.pixels) px |= 0xff000000u;
    {
      std::lock_guard<std::mutex> lock(videoMu_);
      p.sequence = nextPictureSequence_++;
      pictures_.push_back(std::move(p));
      if (pictures_.size() > kMaxQueuedPictures) pictures_.pop_front();
    }
    // Without a sound track the silence written up to each picture is the clock.
    if (f.audio < 0) return padTo(time);
    return true;
  };

  // Feeds a packet (or the end, with null) to a decoder and handles what comes out.
  auto decode = [&](AVCodecContext* c, const AVPacket* pkt, bool audio) {
    const int sent = avcodec_send_packet(c, pkt);
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF) {
      ++d.errors;
      return true;
    }
    while (true) {
      const int r = avcodec_receive_frame(c, d.frame);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
      if (r < 0) {
        ++d.errors;
        break;
      }
      d.errors = 0;
      const bool ok = audio ? handleAudio(d.frame) : handleVideo(d.frame);
      av_frame_unref(d.frame);
      if (!ok) return false;
    }
    return true;
  };

  auto beginSegment = [&](double target, uint64_t epoch) {
    if (!(target <= 0 && d.atStart)) {
      // Land a little early: decoders with overlapping frames or a bit reservoir need the frames
      // before the target to get its first samples right; those are decoded and dropped.
      const double from = std::max(0.0, target - kSeekPreroll);
      const int64_t ts = static_cast<int64_t>(from * AV_TIME_BASE) +
                         (fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0);
      if (av_seek_frame(fmt, -1, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        avformat_seek_file(fmt, -1, INT64_MIN, ts, INT64_MAX, 0);
      }
      d.atStart = false;
      if (f.audioDec) avcodec_flush_buffers(f.audioDec.get());
      if (f.videoDec) avcodec_flush_buffers(f.videoDec.get());
      if (d.swr) {
        swr_free(&d.swr);  // drop the resampler's history
        d.swrFormat = -1;
      }
      d.discardBefore = target;
    }
    {
      std::lock_guard<std::mutex> lock(videoMu_);
      pictures_.clear();
    }
    d.segmentEpoch = epoch;
    d.segmentStart = target;
    d.segmentWritten = 0;
    d.ended = false;
    d.errors = 0;
    voice_->Begin(epoch, std::llround(target * rate_));
  };

  // Reads and decodes one packet; false at the end of the file (or of what can be decoded).
  auto step = [&](bool& interruptedOut) {
    const int r = av_read_frame(fmt, d.packet);
    if (r < 0) {
      // The end, or a read error: drain the decoders, then the resampler.
      bool ok = true;
      if (f.audioDec) ok = decode(f.audioDec.get(), nullptr, true);
      if (ok && f.videoDec) ok = decode(f.videoDec.get(), nullptr, false);
      if (ok && d.swr) ok = convertAndWrite(nullptr, 0);
      if (ok && f.audio < 0) ok = padTo(duration_);
      interruptedOut = !ok;
      return false;
    }
    d.atStart = false;
    bool ok = true;
    if (d.packet->stream_index == f.audio && f.audioDec) {
      ok = decode(f.audioDec.get(), d.packet, true);
    } else if (d.packet->stream_index == f.video && f.videoDec) {
      ok = decode(f.videoDec.get(), d.packet, false);
    }
    av_packet_unref(d.packet);
    interruptedOut = !ok;
    return d.errors < kMaxDecodeErrors;
  };

  std::unique_lock<std::mutex> lock(mu_);
  while (!quit_) {
    if (seekPending_) {
      const double target = target_;
      const uint64_t epoch = epoch_;
      seekPending_ = false;
      lock.unlock();
      beginSegment(target, epoch);
      lock.lock();
      continue;
    }
    if (!decode_) {
      cv_.wait(lock, [&] { return quit_ || seekPending_ || decode_; });
      continue;
    }
    if (d.ended) {
      if (voice_->DrainedEpoch() == d.segmentEpoch) {
        lock.unlock();
        OnNaturalEnd(d.segmentEpoch);
        lock.lock();
        d.ended = false;
        continue;
      }
      cv_.wait_for(lock, std::chrono::milliseconds(card_->Unpaced() ? 1 : 10),
                   [&] { return quit_ || seekPending_ || !decode_; });
      continue;
    }
    lock.unlock();
    bool wasInterrupted = false;
    const bool more = step(wasInterrupted);
    lock.lock();
    if (!more && !wasInterrupted && !seekPending_) {
      voice_->EndOfData();
      d.ended = true;
    }
  }
}

void MediaEngine::OnNaturalEnd(uint64_t drainedEpoch) {
  std::unique_lock<std::mutex> lock(mu_);
  // A seek, a stop or a new file since the sound ran out makes this no end.
  if (drainedEpoch != epoch_ || seekPending_ || state_.load() != kStatePlaying) return;
  const uint64_t serial = serial_.load();
  voice_->SetRunning(false);
  decode_ = false;
  RequestSeekLocked(PositionLocked());  // the position stays at the end
  SetStateLocked(kStateStopped, true);
  Post(EngineEvent::Kind::kEndOfStream, serial, 0, 0);
}

}  // namespace quimbo::media
