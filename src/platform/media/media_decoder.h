// The engine's inside: the open file and the decoder thread's stages. Only media_engine.cpp and
// media_decoder.cpp include this.
//
// Threading: the File belongs to the owner thread until StartDecoder hands it to the decoder
// thread, and back after StopDecoder has joined it. The Decoder's fields are the decoder
// thread's own; it meets the owner under the engine's mu_ (commands, segment, state at the end)
// and videoMu_ (the picture queue).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/ffmpeg_log.h"
#include "platform/media/media_engine.h"
#include "platform/media/media_file.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

struct SwrContext;
struct SwsContext;

namespace quimbo::media {

// The resampler and the scaler, owned like the format and codec contexts (freed in
// media_decoder.cpp, where their headers are).
struct ResamplerFreer {
  void operator()(SwrContext* s) const;
};
struct ScalerFreer {
  void operator()(SwsContext* s) const;
};
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;

// Positions beyond this (about three years) are clamped: every position must stay a number that
// converts to stream timestamps and frame counts without overflow.
constexpr double kMaxPosition = 1e8;

struct MediaEngine::File {
  explicit File(const std::string& path) : log(path) {}
  // Reads the stream info; FFmpeg's avformat_find_stream_info must not run twice on one
  // context, so this runs it at most once and remembers the answer.
  bool ReadInfo();
  // Stream info, the streams to play, their decoders. False when nothing in it is playable.
  bool Prepare();

  FileLog log;
  FormatPtr fmt;
  bool infoTried = false;
  bool infoRead = false;
  bool prepared = false;
  int audio = -1;
  int video = -1;
  CodecPtr audioDec;
  CodecPtr videoDec;
};

// Opens `file`'s media and measures it. With `prepare` the streams and decoders are made ready
// to play; otherwise the stream info is read only when the header states no length. False when
// nothing in it can be played.
bool OpenAndMeasure(MediaEngine::File& file, const std::string& path, bool prepare, MediaLength& length);
// The sound's rate in `fmt`, 0 without a sound stream that names one.
int SoundRate(AVFormatContext* fmt);
// `seconds` on the nearest sample of the file's sound, so that a range starts and ends on a
// sample of the file whatever rate the card runs at.
double OnSample(double seconds, int rate);

struct MediaEngine::Decoder {
 public:
  explicit Decoder(MediaEngine& engine);
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // False when the packet or frame could not be allocated: the decoder must not run.
  bool Ready() const { return packet_ && frame_; }
  // The thread's body: segments, packets, the end of the file, until quit.
  void Run();

  std::thread thread;

 private:
  // What became of one decoded frame.
  enum class Outcome { kUsed, kUnusable, kInterrupted };

  // mu_ held: a command wants the decoder back.
  bool Interrupted() const;
  // Waits for room in the voice as needed; false when interrupted.
  bool WriteAll(const float* data, int frames);
  // Silence up to `seconds` into the file: the clock where there is no sound track.
  bool PadTo(double seconds);
  bool ConfigureResampler(const AVFrame* fr);
  bool ConvertAndWrite(const uint8_t** in, int count);
  // After a seek: where in `fr` the resampler's priming starts (`skip` frames in) and how much of
  // its output to drop before the target; false when all of `fr` comes before the priming.
  bool StartPriming(const AVFrame* fr, int& skip);
  Outcome HandleAudio(AVFrame* fr);
  Outcome HandleVideo(AVFrame* fr);
  bool QueuePicture(AVFrame* fr, double time, double aspect, int W, int H);
  // The resampler is set up for what `fr` holds.
  bool ResamplerFits(const AVFrame* fr) const;
  // Feeds a packet (or the end, with null) to a decoder and handles what comes out; false when
  // interrupted.
  bool Decode(AVCodecContext* c, const AVPacket* pkt, bool audio);
  // Seeks for a new segment `epoch` starting at `target` seconds and tells the voice.
  void BeginSegment(double target, uint64_t epoch);
  // Reads and decodes one packet; false at the end of the file (or of what can be decoded).
  bool Step(bool& interrupted);
  // At the end of the file: drains the decoders; false when interrupted.
  bool Finish();
  // After Finish, when no file follows: drains the resampler, pads pictures' silence; false when
  // interrupted.
  bool EndSound();
  // mu_ held, at the end of the file: opens the queued file and goes on decoding it into the
  // same segment. False when there is none, or it cannot follow (pictures, no sound, a failed
  // open); the open file then ends.
  bool JoinNext(std::unique_lock<std::mutex>& lock);
  // mu_ held, at the end of the file while playing: waits, while no join can be taken, until
  // little of what was written is left to hear. A short file (or one joined moments ago) is
  // decoded to its end before the owner names what follows it.
  void AwaitSuccessor(std::unique_lock<std::mutex>& lock);
  // At the range's end (in WriteAll), when the queued range is the same file's from right
  // there: the segment goes on into it, not a frame lost or repeated. False otherwise.
  bool ContinueIntoQueued();
  // Moves the demuxer to a little before `target` seconds into the file, with fresh decoders
  // and resampler; the sound before `target` is decoded and dropped.
  void SeekTo(double target);
  // The demuxer of a file not yet the decoder's (a queued one, opened outside the engine's lock)
  // moved to before `target`, as SeekTo does; true when it went to the first packet.
  bool SeekQueuedBefore(File& file, double target) const;
  // The segment frame after which the current range ends (INT64_MAX: at the file's end), for a
  // range whose first frame is segment frame `first`.
  int64_t RangeEndFrame(int64_t first) const;
  // mu_ held: once the queued file's first frame is heard (or the voice `drained`), it
  // becomes the open file.
  void CheckJoinHeard(bool drained = false);
  // mu_ held, a seek or stop before the queued file was heard: back to the file before it.
  void UndoJoin();
  // How long a wait for the card may last: short while a join is to be heard.
  std::chrono::milliseconds WaitLimit() const;
  // mu_ held, the segment's data all given: the natural end, or a wait for a command.
  void AtEnd(std::unique_lock<std::mutex>& lock);

  MediaEngine& e_;
  File* f_;  // e_.file_, the file decoded now
  AVFormatContext* fmt_;
  card::WaveOutVoice* voice_;
  const int rate_;

  ResamplerPtr swr_;
  int swrFormat_ = -1, swrRate_ = 0;
  AVChannelLayout swrLayout_{};
  // The last set-up the resampler refused: frames like it are skipped, not retried.
  int failedFormat_ = -1, failedRate_ = 0;
  AVChannelLayout failedLayout_{};
  ScalerPtr sws_;
  std::vector<float> audioOut_;
  std::vector<float> silence_;
  std::vector<const uint8_t*> inputPlanes_;
  PacketPtr packet_;
  FramePtr frame_;
  std::optional<FileLogScope> logScope_;  // the decoder thread's, for f_
  // A join: the file before it (for a seek before the join is heard), the segment's frame
  // where the queued file starts (-1: none to be heard), its length and tags.
  std::unique_ptr<File> before_;  // null when the join stays in the same file
  int64_t joinFrame_ = -1;
  MediaRange range_;        // of f_, as the engine has it: its start on a sample of the sound
  MediaRange beforeRange_;  // the range before the join
  MediaLength joinLength_;
  MediaTags joinTags_;
  bool checkResampler_ = false;  // the queued file's first sound: the same resampler goes on?
  bool firstSegment_ = true;     // the file's first sound in the voice: another stream
  uint64_t segmentEpoch_ = 0;
  double segmentStart_ = 0;     // seconds
  int64_t segmentBase_ = 0;     // the card frame this segment starts at
  int64_t segmentWritten_ = 0;  // frames written into this segment
  // The card frame the range ends at (INT64_MAX: the file's end), and whether this segment has
  // reached it: what comes after is never written, and the segment ends as at the file's end.
  int64_t endFrame_;
  bool rangeDone_ = false;
  double discardBefore_ = -1;   // seconds; sound decoded before this is dropped after a seek
  int64_t dropFrames_ = 0;      // output frames still to drop before the seek target
  // After a seek to the first packet: frames are placed by the samples decoded since it, not by
  // their timestamps (some containers round those to milliseconds).
  bool counting_ = false;
  int64_t counted_ = 0;
  double lastPictureEnd_ = 0;   // seconds; where the last picture decoded stops showing
  bool atStart_ = true;         // the demuxer has not moved since opening
  bool ended_ = false;          // EndOfData given for this segment
  int errors_ = 0;              // damaged packets or unusable frames in a row
};

}  // namespace quimbo::media
