// Threading: see ffmpeg_log.h. The current file is thread-local; the only shared state is each
// FileLog's atomic mark and the log.
#include "platform/media/ffmpeg_log.h"

#include <cstdarg>
#include <cstring>
#include <mutex>

#include "platform/base/log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace quimbo::media {

namespace {

thread_local FileLog* currentFile = nullptr;

void Callback(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  FileLog* file = currentFile;
  // Outside any file (no open or decode on this thread) nothing of ours is at stake.
  if (!file || file->said.exchange(true)) return;
  char line[512];
  int prefix = 0;
  av_log_format_line2(nullptr, level, format, args, line, sizeof line, &prefix);
  size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
  log::Error("media", file->path + ": " + line);
}

}  // namespace

void RouteFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(&Callback); });
}

FileLogScope::FileLogScope(FileLog* log) : previous_(currentFile) { currentFile = log; }

FileLogScope::~FileLogScope() { currentFile = previous_; }

}  // namespace quimbo::media
