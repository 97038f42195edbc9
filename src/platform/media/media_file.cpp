#include "platform/media/media_file.h"

#include <sys/stat.h>

#include <algorithm>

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
