// FFmpeg's log, routed through one callback: errors only, at most one line per opened file,
// prefixed with the program's name. Warnings about odd but playable files are not the user's
// business; one error line says which file was damaged.
//
// Threading: the callback may run on any thread; each thread names the file it works on with a
// FileLogScope, and a file's "already said" mark is an atomic.
#pragma once

#include <atomic>
#include <string>

namespace quimbo::media {

// Installs the callback (once per process; later calls do nothing).
void RouteFfmpegLog();

// What the log knows of one opened file.
struct FileLog {
  explicit FileLog(std::string p) : path(std::move(p)) {}
  std::string path;
  std::atomic<bool> said{false};  // an error of this file has been written
};

// While alive, FFmpeg messages of this thread belong to `log`.
class FileLogScope {
 public:
  explicit FileLogScope(FileLog* log);
  ~FileLogScope();
  FileLogScope(const FileLogScope&) = delete;
  FileLogScope& operator=(const FileLogScope&) = delete;

 private:
  FileLog* previous_;
};

}  // namespace quimbo::media
