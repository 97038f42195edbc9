#include "playlist/pla_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/safe_file.h"
#include "playlist/playlist.h"

namespace quimbo {

std::string SerializePlaylist(const Playlist& playlist) {
  std::string out;
  for (const PlayItem& item : playlist) {
    out += item.path;
    out += '\0';
  }
  return out;
}

std::vector<std::string> ParsePlaylistEntries(std::string_view bytes) {
  std::vector<std::string> entries;
  size_t begin = 0;
  for (size_t zero; (zero = bytes.find('\0', begin)) != std::string_view::npos; begin = zero + 1) {
    entries.emplace_back(bytes.substr(begin, zero - begin));
  }
  return entries;
}

int ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    bytes.append(buf, static_cast<size_t>(got));
  }
  ::close(fd);
  return error;
}

int WriteFileReplacing(const std::string& path, std::string_view bytes) { return files::WriteFileSafely(path, bytes); }

}  // namespace quimbo
