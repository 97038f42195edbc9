// The media engine: opens a file with FFmpeg, decodes and resamples its sound into a wave-out
// voice of the sound card, scales its pictures to the size its caller draws, and reports
// end of stream and play-state changes through a poster.
//
// Threading: every public method is called from one owner thread (the UI thread). A decoder
// thread, started at the first play of an opened file, reads, decodes and feeds the card; it
// touches the card voice (SPSC ring and atomics), the video queue (its own mutex) and the
// command block (mu_). The poster is called from the decoder thread and from the owner thread;
// each event carries the serial of the play it belongs to, and the receiver drops events whose
// serial is not Serial() any more.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/media_range.h"
#include "platform/media/media_tags.h"
#include "platform/media/video_frame.h"

namespace quimbo::card {
class SoundCard;
class WaveOutVoice;
}

namespace quimbo::media {

// Play states, as the player component reports them.
constexpr int32_t kStateStopped = 0;
constexpr int32_t kStatePaused = 1;
constexpr int32_t kStatePlaying = 2;
constexpr int32_t kStateNothingOpen = 8;  // no file open, or the last open failed

struct EngineEvent {
  // kAdvance: the queued file (QueueNext) is heard now, its first frame right after the last of
  // the one before; the event's serial is the new file's play.
  enum class Kind { kEndOfStream, kPlayStateChange, kAdvance };
  Kind kind = Kind::kEndOfStream;
  uint64_t serial = 0;
  int32_t oldState = 0;  // kPlayStateChange only
  int32_t newState = 0;
};
// Must be quick and thread-safe; typically it queues the event for the owner thread.
using EventPoster = std::function<void(const EngineEvent&)>;

// The fast measuring path: opens the file, reads the length the container states (decoding
// headers only when it states none) and closes it. 0 when the file cannot be opened or has no
// known length.
double ProbeDuration(const std::string& path);

class MediaEngine {
 public:
  // `card` null: the program-wide card, taken at the first play.
  explicit MediaEngine(EventPoster poster, std::shared_ptr<card::SoundCard> card = nullptr);
  ~MediaEngine();
  MediaEngine(const MediaEngine&) = delete;
  MediaEngine& operator=(const MediaEngine&) = delete;

  // With autoStart false, Open only reads the file's length and picture size: no decoder thread,
  // no card, no sound until Play.
  void SetAutoStart(bool on) { autoStart_ = on; }
  bool AutoStart() const { return autoStart_; }

  // Closes the current file and opens `path` before returning, to play `range` of it (its start
  // rounded to a sample of the file's sound). False when it is not playable media or the range
  // is empty; the state is then kStateNothingOpen and Duration 0. A file that was playing fades
  // out first.
  bool Open(const std::string& path, const MediaRange& range = {});
  void Close();

  // The file to play when the open one ends (empty: none), with nothing between the last frame
  // of one and the first of the other. The decoder thread opens and decodes it ahead of the
  // end, into the same voice; when its first frame is heard it becomes the open file (Duration,
  // Position, Tags, a new Serial) and kAdvance is posted. Files with pictures, and a next file
  // that cannot be opened, end as before (kEndOfStream). Stop, Open and Close drop it; so does
  // naming another (or none) before its first frame is heard, and then the open file plays on
  // from what is heard.
  // With a `range`, that range of the file follows.
  void QueueNext(const std::string& path, const MediaRange& range = {});

  void Play();
  void Pause();
  // Stops and keeps the position; no end of stream follows.
  void Stop();

  // Seconds heard so far, from the range's start.
  double Position() const;
  // Moves what is heard to `seconds` from the range's start (clamped to 0..Duration), in every
  // state.
  void Seek(double seconds);
  // The range's length: to its end, or to the file's end when that comes first or the range
  // names none. 0 when unknown.
  double Duration() const;
  int32_t ImageSourceWidth() const { return imageWidth_; }
  int32_t ImageSourceHeight() const { return imageHeight_; }
  // The open file's title, artist and album tags (ReadTags), read by the open; empty without.
  MediaTags Tags() const;
  int32_t State() const { return state_.load(std::memory_order_acquire); }
  uint64_t Serial() const { return serial_.load(std::memory_order_acquire); }

  // Hundredths of a decibel, -10000 (silent) to 0; kept across files.
  void SetVolume(int32_t volume);
  int32_t Volume() const { return volume_; }
  void SetMute(bool on);
  bool Mute() const { return mute_; }

  // The size of the pictures the caller draws; 0 x 0 (the start): no pictures are scaled. Each
  // side is at most kMaxPictureSide. Pictures scaled before a change keep their old size.
  void SetPictureSize(int width, int height);
  static constexpr int kMaxPictureSide = 4096;

  // The picture due now at the sound clock. Fills `frame` and returns true when it differs
  // from the one `frame` holds (by sequence).
  bool CurrentVideoFrame(VideoFrame& frame);

 // The open file: demuxer, decoders (media_decoder.h). Also what the duration probe opens.
  struct File;

 private:
  struct Decoder;  // the decoder thread's own state and stages (media_decoder.h)
  void SetStateLocked(int32_t state, bool post);
  // Close without giving the voice back: a file that sounds fades out in it.
  void CloseFile();
  // mu_ held, by the decoder: the queued file's first frame (of `range`, its start on a sample),
  // frame `origin` of the segment, is heard; it is the open file from now on.
  void JoinHeardLocked(int64_t origin, const MediaRange& range, double duration, bool estimated, MediaTags tags);
  bool StartDecoder();
  void StopDecoder();
  // Wakes the decoder after a command changed what it should do.
  void WakeDecoder();
  void ApplyGain();
  void Post(EngineEvent::Kind kind, uint64_t serial, int32_t oldState, int32_t newState);
  // Seconds into the file (not the range): where the sound heard is.
  double PositionLocked() const;
  // Seconds into the file where play ends: the range's end or the file's, whichever comes first;
  // 0 when neither is known.
  double PlayEnd() const;
  // `seconds` into the file, held inside the range.
  void RequestSeekLocked(double seconds);
  // mu_ held, by the decoder: the sound of segment `drainedEpoch` has all been heard.
  void NaturalEndLocked(uint64_t drainedEpoch);

  EventPoster poster_;
  std::shared_ptr<card::SoundCard> card_;
  card::WaveOutVoice* voice_ = nullptr;  // owned by the card; taken at the first play of a file
  // The card's rate. Set by the owner before the decoder thread starts; read-only while it runs.
  int rate_ = 0;
  std::unique_ptr<File> file_;           // the owner's until the decoder starts, then the decoder's
  std::unique_ptr<Decoder> decoder_;
  bool autoStart_ = true;
  // Seconds, 0 when unknown. Written under mu_: by the owner, and by the decoder at the natural
  // end of a file whose length was only estimated or whose sound ended before its stated length
  // (the decoded end decides); atomic so that
  // Duration() reads it without the lock.
  std::atomic<double> duration_{0};
  // The range of the file that plays, in seconds into the file (end 0: to the file's end). Set
  // by Open before the decoder starts, and by the decoder when a queued file is heard.
  std::atomic<double> rangeStart_{0};
  std::atomic<double> rangeEnd_{0};
  MediaTags tags_;  // guarded by mu_
  bool durationEstimated_ = false;  // guarded by mu_; an estimate does not cap the position
  int32_t imageWidth_ = 0;
  int32_t imageHeight_ = 0;
  // Width << 16 | height: written by the owner, read by the decoder for each picture it scales.
  std::atomic<uint32_t> pictureSize_{0};
  int32_t volume_ = 0;
  bool mute_ = false;
  std::atomic<int32_t> state_{kStateNothingOpen};
  std::atomic<uint64_t> serial_{0};

  // Shared with the decoder thread, guarded by mu_.
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool quit_ = false;
  bool decode_ = false;        // playing or paused: keep the voice filled
  bool seekPending_ = false;   // the decoder still has to start segment epoch_ at target_
  double target_ = 0;          // where segment epoch_ starts, in seconds into the file
  uint64_t epoch_ = 0;         // the latest segment asked for
  // The segment's stream frame where the open file's time 0 is: not 0 once a queued file
  // took over within the segment.
  int64_t originFrame_ = 0;
  double originSeconds_ = 0;  // the time in the open file of originFrame_
  std::string queued_;         // QueueNext's file; empty: none
  MediaRange queuedRange_;
  uint64_t queueChanges_ = 0;  // counts the changes of queued_
  // The queued file as the decoder took it up, until its first frame is heard: what it decodes
  // now follows the open file's end in the voice.
  bool joinDecoded_ = false;

  // Pictures waiting for their time, guarded by videoMu_.
  struct QueuedPicture {
    double time;
    uint64_t sequence;
    int width, height;
    std::vector<uint32_t> pixels;
  };
  std::mutex videoMu_;
  std::deque<QueuedPicture> pictures_;
  uint64_t nextPictureSequence_ = 1;
};

}  // namespace quimbo::media
