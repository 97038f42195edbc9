// Opening media files with FFmpeg: the checks a path must pass, the demuxer (the one the first
// bytes name, else FFmpeg's full probe), the length to believe, the streams worth playing.
//
// Threading: no shared state; an opened file is used by one thread at a time.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/media/media_tags.h"

namespace quimbo::media {

// Closes a file opened by OpenLocalMedia with its input (media_input.cpp); any other context too.
void CloseLocalMedia(AVFormatContext* fmt);
struct FormatCloser {
  void operator()(AVFormatContext* f) const { CloseLocalMedia(f); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// Sound the resampler takes. A header stating another rate or more channels is damaged: at
// either extreme the resampler fails or sizes its buffers from the field.
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 768000;
constexpr int kMaxChannels = 64;

// The demuxer the file's first bytes name without doubt (after an ID3 tag, whatever its size,
// the bytes that follow it); nullptr when they name none. Lets the open skip FFmpeg's probe,
// which reads every byte of a large cover picture, often more than once.
const char* SuggestedFormat(const std::string& path);

// Opens a local regular file (nothing else: no devices, pipes, directories or protocols) and
// reads its header, with the suggested demuxer first and FFmpeg's full probe when that fails,
// through the bounded input (media_input.h): only demuxers that read one file, no other file
// opened behind it, and the measuring bounds of bytes and time set until SetReadBounds changes
// them. Null when it is not media FFmpeg knows or it passes a bound.
FormatPtr OpenLocalMedia(const std::string& path);

// The length the container or its streams state, in seconds; 0 when none is stated.
double StatedDuration(const AVFormatContext* fmt);

struct MediaLength {
  double seconds = 0;      // 0: unknown
  bool estimated = false;  // not stated by the file (FFmpeg's guess from the bit rate counts as
                           // not stated), or stated but not believable
};

// The length to report for the file at `path` opened as `fmt`. An MP3 whose Info tag records the
// encoder's delay and padding counts only the samples heard. A stated length the file's size
// cannot hold is not believed: it becomes an estimate from the size and the bit rate (exact for
// PCM), or unknown, and the decoded end decides.
MediaLength LengthOf(const std::string& path, const AVFormatContext* fmt);

// A sound stream the engine can play: rate and channels within what the resampler takes. Before
// the stream info is read a rate or channel count of 0 means "not known yet" and passes.
bool PlayableAudio(const AVStream* s, bool infoRead);
// True when the file has playable sound or any picture stream.
bool HasPlayableStream(const AVFormatContext* fmt, bool infoRead);

// The file's title, artist and album tags. The container's tags come first, then each stream's
// (Ogg and Opus keep theirs on the stream). Control bytes become spaces and each field is held
// to 400 bytes; the bytes are otherwise as the file has them (the face decodes them as UTF-8,
// showing what is not valid as replacements).
MediaTags ReadTags(const AVFormatContext* fmt);

// The stream to take pictures from: a real video stream, not attached cover art; -1 when none.
int PictureStream(const AVFormatContext* fmt);

}  // namespace quimbo::media
