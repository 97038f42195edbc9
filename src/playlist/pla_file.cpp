#include "playlist/pla_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

int WriteFileReplacing(const std::string& path, std::string_view bytes) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return errno;
  // A new file gets the usual permissions (mkstemp makes it private); a replaced one keeps its own.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) {
    ::fchmod(fd, old.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  int error = 0;
  for (size_t done = 0; done < bytes.size() && error == 0;) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno != EINTR) error = errno;
    } else {
      done += static_cast<size_t>(put);
    }
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp.c_str());
  return error;
}

}  // namespace quimbo
