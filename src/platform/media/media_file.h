// Opening media files with FFmpeg: the checks a path must pass, the demuxer, the length the
// container states, the streams worth playing.
//
// Threading: no shared state; a MediaFile is used by one thread at a time.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace quimbo::media {

struct FormatCloser {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;

// Opens a local regular file (nothing else: no devices, pipes, directories or protocols) and
// reads its header. Null when it is not media FFmpeg knows.
FormatPtr OpenLocalMedia(const std::string& path);

// The length the container or its streams state, in seconds; 0 when none is stated.
double StatedDuration(const AVFormatContext* fmt);

// The length to report for the file at `path` opened as `fmt`: the stated length, except that
// an MP3 whose Info tag records the encoder's delay and padding counts only the samples that
// are heard (the stated length counts whole frames, padding included).
double MediaDuration(const std::string& path, const AVFormatContext* fmt);

// The stream to take pictures from: a real video stream, not attached cover art; -1 when none.
int PictureStream(const AVFormatContext* fmt);

}  // namespace quimbo::media
