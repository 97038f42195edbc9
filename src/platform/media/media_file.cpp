#include "platform/media/media_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quimbo::media {

FormatPtr OpenLocalMedia(const std::string& path) {
  struct stat st {};
  // A FIFO or a device could block the open for ever; a directory or an empty file is no media.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return nullptr;
  AVDictionary* opts = nullptr;
  // Local files only: a playlist or reference file inside must not reach out anywhere else.
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  AVFormatContext* fmt = nullptr;
  // The explicit protocol keeps a name such as "concat:..." or "http:..." a plain file name.
  const std::string url = "file:" + path;
  const int err = avformat_open_input(&fmt, url.c_str(), nullptr, &opts);
  av_dict_free(&opts);
  if (err < 0) return nullptr;
  return FormatPtr(fmt);
}

double StatedDuration(const AVFormatContext* fmt) {
  if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0) return fmt->duration / double(AV_TIME_BASE);
  double best = 0;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* s = fmt->streams[i];
    if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
    const AVMediaType type = s->codecpar->codec_type;
    if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO) continue;
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0) best = std::max(best, s->duration * av_q2d(s->time_base));
  }
  return best;
}

namespace {

// Heard samples of an MP3 from its first frame's Xing/Info tag: frames x samples per frame,
// less the encoder delay and padding of the LAME-style extension. -1 when the file has no such
// tag.
int64_t Mp3HeardSamples(const std::string& path, int* sampleRate) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  unsigned char head[10];
  long start = 0;
  if (std::fread(head, 1, 10, f) == 10 && std::memcmp(head, "ID3", 3) == 0) {
    start = 10 + ((head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 | (head[9] & 0x7f));
    if (head[5] & 0x10) start += 10;  // footer
  }
  unsigned char b[512];
  size_t n = 0;
  if (std::fseek(f, start, SEEK_SET) == 0) n = std::fread(b, 1, sizeof b, f);
  std::fclose(f);
  if (n < 200 || b[0] != 0xff || (b[1] & 0xe0) != 0xe0) return -1;
  const int version = (b[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const int layer = (b[1] >> 1) & 3;    // 1: layer III
  const int rateIndex = (b[2] >> 2) & 3;
  if (version == 1 || layer != 1 || rateIndex == 3) return -1;
  static const int kRates[3] = {44100, 48000, 32000};
  const int rate = kRates[rateIndex] / (version == 3 ? 1 : version == 2 ? 2 : 4);
  const bool mono = ((b[3] >> 6) & 3) == 3;
  const size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  size_t at = 4 + sideInfo;
  if (std::memcmp(b + at, "Xing", 4) != 0 && std::memcmp(b + at, "Info", 4) != 0) return -1;
  const uint32_t flags = uint32_t(b[at + 4]) << 24 | uint32_t(b[at + 5]) << 16 | uint32_t(b[at + 6]) << 8 | b[at + 7];
  at += 8;
  if (!(flags & 1)) return -1;
  const int64_t frames = int64_t(b[at]) << 24 | int64_t(b[at + 1]) << 16 | int64_t(b[at + 2]) << 8 | b[at + 3];
  at += 4;
  if (flags & 2) at += 4;
  if (flags & 4) at += 100;
  if (flags & 8) at += 4;
  const int64_t samplesPerFrame = version == 3 ? 1152 : 576;
  int64_t samples = frames * samplesPerFrame;
  if (at + 24 <= n) {
    const unsigned char* p = b + at + 21;  // after the encoder string and the fields before it
    const int delay = (p[0] << 4) | (p[1] >> 4);
    const int padding = ((p[1] & 0x0f) << 8) | p[2];
    if (delay + padding < samples) samples -= delay + padding;
  }
  *sampleRate = rate;
  return samples;
}

}  // namespace

double MediaDuration(const std::string& path, const AVFormatContext* fmt) {
  if (fmt->iformat && std::strcmp(fmt->iformat->name, "mp3") == 0) {
    int rate = 0;
    const int64_t samples = Mp3HeardSamples(path, &rate);
    if (samples > 0 && rate > 0) return double(samples) / rate;
  }
  return StatedDuration(fmt);
}

int PictureStream(const AVFormatContext* fmt) {
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* s = fmt->streams[i];
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
        s->codecpar->width > 0 && s->codecpar->height > 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace quimbo::media
