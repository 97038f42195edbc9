// How the engine reads a local media file: one descriptor, opened without blocking and checked
// to be a regular file, read through our own AVIOContext that counts what it reads and can be
// bounded in bytes and time; no second file, device or protocol can be opened behind it, and
// only demuxers that read one file are allowed.
//
// Threading: the bounds belong to the thread that uses the file (one at a time).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace quimbo::media {

// What an open and its measuring may read before the file is given up: far more than any
// header, index or cover picture we play needs; a file of gigabytes of garbage never gets far.
constexpr int64_t kMeasureBytes = int64_t(64) << 20;
// What the stream analysis after the header may read: three times FFmpeg's probe size. FFmpeg's
// own limit is not checked while a parser hunts through garbage for a frame.
constexpr int64_t kStreamInfoBytes = int64_t(16) << 20;
// The longest an open with its measuring may hold the caller.
constexpr double kMeasureSeconds = 3.0;
// What the decoder may read without decoding any sound or picture before the file counts as
// ended: no real file holds this much that we skip in one stretch.
constexpr int64_t kGarbageBytes = int64_t(32) << 20;

// The demuxers that read one file (FFmpeg's format_whitelist syntax). Lists, references and
// image sequences (concat, hls, dash, image2...) are not among them.
extern const char* const kSingleFileDemuxers;

// The file at `path` opened read-only without blocking (a FIFO cannot hold the open) and
// checked to be a non-empty regular file; -1 otherwise. The caller closes it.
int OpenRegularFile(const std::string& path);
// The same as a stdio stream; null when it is not a non-empty regular file.
std::FILE* OpenRegularStream(const std::string& path);

// Opens `path` with `format` (null: FFmpeg's probe) through the bounded input, the bounds set
// to kMeasureBytes and the time left until `deadline` (a steady-clock time in seconds, as
// NowSeconds gives). Null when it is not a regular file or not media of an allowed demuxer.
// Free with CloseLocalMedia (FormatCloser does).
AVFormatContext* OpenBoundedInput(const std::string& path, const AVInputFormat* format, double deadline);

// Seconds on the steady clock.
double NowSeconds();

// Sets what `fmt` (opened by OpenBoundedInput) may read from now on: at most `bytes` before the
// next MarkProgress (0: no limit), and nothing after `seconds` from now (0: no deadline). Past
// either, reads fail and one line says why.
void SetReadBounds(AVFormatContext* fmt, int64_t bytes, double seconds);
// From now at most `bytes` more before the next MarkProgress; the deadline stays.
void LimitReadsTo(AVFormatContext* fmt, int64_t bytes);
// Something was decoded: the byte bound starts again.
void MarkProgress(AVFormatContext* fmt);

}  // namespace quimbo::media
