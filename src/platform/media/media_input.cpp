// Threading: see media_input.h. Each opened file has its own BoundedInput, reached through the
// format context's opaque field.
#include "platform/media/media_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>

#include "platform/media/media_file.h"

extern "C" {
#include <libavutil/avstring.h>
}

namespace quimbo::media {

const char* const kSingleFileDemuxers =
    "aac,ac3,aiff,amr,amrnb,amrwb,ape,asf,au,avi,bink,binka,caf,dsf,dts,dtshd,dv,eac3,flac,flv,gsm,h264,"
    "hevc,iff,ircam,ivf,libgme,libopenmpt,live_flv,loas,m4v,matroska,mjpeg,mlp,mmf,mov,mp3,mpc,mpc8,mpeg,"
    "mpegts,mpegvideo,mxf,nistsphere,nut,nuv,ogg,oma,qcp,rm,shn,smk,sox,tak,truehd,tta,voc,vqf,w64,wav,"
    "wsaud,wtv,wv,xa,xwma,yuv4mpegpipe";

namespace {

constexpr int kBufferBytes = 32 * 1024;

struct BoundedInput {
  ~BoundedInput() {
    if (pb) {
      av_freep(&pb->buffer);
      avio_context_free(&pb);
    }
    if (fd >= 0) ::close(fd);
  }

  // True once a bound is passed; says so in the file's one line the first time.
  bool Passed() {
    if (refused) return true;
    if (limit > 0 && sinceProgress >= limit) {
      av_log(nullptr, AV_LOG_ERROR, "%lld MiB read without finding sound or pictures; read no further",
             static_cast<long long>(limit >> 20));
      refused = true;
    } else if (deadline > 0 && NowSeconds() > deadline) {
      av_log(nullptr, AV_LOG_ERROR, "still opening after %.0f s; read no further", seconds);
      refused = true;
    }
    return refused;
  }

  int fd = -1;
  AVIOContext* pb = nullptr;
  int64_t limit = 0;          // bytes allowed since the last progress; 0: any
  int64_t sinceProgress = 0;  // bytes read since the last progress
  double deadline = 0;        // steady-clock seconds; 0: none
  double seconds = 0;         // the time the deadline allowed, for the line
  bool refused = false;
};

int Read(void* opaque, uint8_t* buf, int size) {
  auto* in = static_cast<BoundedInput*>(opaque);
  if (in->Passed()) return AVERROR_EXIT;
  ssize_t n;
  do {
    n = ::read(in->fd, buf, static_cast<size_t>(size));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return AVERROR(errno);
  if (n == 0) return AVERROR_EOF;
  in->sinceProgress += n;
  return static_cast<int>(n);
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
  auto* in = static_cast<BoundedInput*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat st {};
    return ::fstat(in->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
  }
  const off_t at = ::lseek(in->fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

int Interrupted(void* opaque) { return static_cast<BoundedInput*>(opaque)->Passed() ? 1 : 0; }

// A demuxer asking for another file (a list's entries, a reference, the next picture of a
// sequence) gets nothing: what the user chose is the only file read.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char* url, int, AVDictionary**) {
  av_log(nullptr, AV_LOG_ERROR, "refers to another file (%s); not opened", url ? url : "");
  return AVERROR(EPERM);
}

BoundedInput* InputOf(AVFormatContext* fmt) { return fmt ? static_cast<BoundedInput*>(fmt->opaque) : nullptr; }

}  // namespace

double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int OpenRegularFile(const std::string& path) {
  if (path.empty()) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::FILE* OpenRegularStream(const std::string& path) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

AVFormatContext* OpenBoundedInput(const std::string& path, const AVInputFormat* format, double deadline) {
  auto in = std::make_unique<BoundedInput>();
  in->fd = OpenRegularFile(path);
  if (in->fd < 0) return nullptr;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  if (!buffer) return nullptr;
  in->pb = avio_alloc_context(buffer, kBufferBytes, 0, in.get(), &Read, nullptr, &Seek);
  if (!in->pb) {
    av_free(buffer);
    return nullptr;
  }
  in->limit = kMeasureBytes;
  in->deadline = deadline;
  in->seconds = kMeasureSeconds;
  if (!format) {
    // FFmpeg's probe, as the open would run it, so that a list is refused in a line of ours.
    if (av_probe_input_buffer2(in->pb, &format, path.c_str(), nullptr, 0, 0) < 0 || !format) return nullptr;
    if (!av_match_list(format->name, kSingleFileDemuxers, ',')) {
      av_log(nullptr, AV_LOG_ERROR, "a %s file, not one media file; not opened", format->name);
      return nullptr;
    }
  }
  AVFormatContext* fmt = avformat_alloc_context();
  if (!fmt) return nullptr;
  fmt->pb = in->pb;
  fmt->opaque = in.get();
  fmt->interrupt_callback.callback = &Interrupted;
  fmt->interrupt_callback.opaque = in.get();
  fmt->io_open = &RefuseOpen;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "format_whitelist", kSingleFileDemuxers, 0);
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  // FFmpeg's own defaults, stated: what the probe and the stream analysis may look at.
  av_dict_set(&opts, "probesize", "5000000", 0);
  av_dict_set(&opts, "analyzeduration", "5000000", 0);
  // The path names the file for the log and the extension probe only: nothing is opened by it.
  const int err = avformat_open_input(&fmt, path.c_str(), format, &opts);
  av_dict_free(&opts);
  if (err < 0) return nullptr;  // FFmpeg freed the context; `in` frees the rest
  in.release();
  return fmt;
}

void CloseLocalMedia(AVFormatContext* fmt) {
  std::unique_ptr<BoundedInput> in(InputOf(fmt));
  avformat_close_input(&fmt);
}

void SetReadBounds(AVFormatContext* fmt, int64_t bytes, double seconds) {
  BoundedInput* in = InputOf(fmt);
  if (!in) return;
  in->limit = bytes;
  in->deadline = seconds > 0 ? NowSeconds() + seconds : 0;
  in->seconds = seconds;
  in->sinceProgress = 0;
  in->refused = false;
}

void LimitReadsTo(AVFormatContext* fmt, int64_t bytes) {
  BoundedInput* in = InputOf(fmt);
  if (!in || in->refused) return;
  in->limit = bytes;
  in->sinceProgress = 0;
}

void MarkProgress(AVFormatContext* fmt) {
  BoundedInput* in = InputOf(fmt);
  if (!in) return;
  in->sinceProgress = 0;
  in->refused = false;
}

}  // namespace quimbo::media
