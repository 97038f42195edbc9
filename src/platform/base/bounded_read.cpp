#include "platform/base/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quimbo::files {

int ReadRegularFile(const std::string& path, size_t limit, std::string& bytes) {
  bytes.clear();
  // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = kNotRegularFile;
  } else if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit) {
    error = EFBIG;
  }
  if (error == 0) {
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = errno;
        break;
      }
      if (got == 0) break;
      // A file that grows while it is read is held to the same limit.
      if (bytes.size() + static_cast<size_t>(got) > limit) {
        error = EFBIG;
        break;
      }
      bytes.append(buffer, static_cast<size_t>(got));
    }
  }
  ::close(fd);
  if (error == EFBIG) std::string().swap(bytes);
  return error;
}

std::string ReadErrorText(int error) {
  if (error == kNotRegularFile) return "not a regular file (a pipe, a device or a folder)";
  return std::strerror(error);
}

}  // namespace quimbo::files
