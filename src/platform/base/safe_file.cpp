#include "platform/base/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

namespace quimbo::files {

namespace {

constexpr std::string_view kTempMark = ".quimbo-new-";
constexpr size_t kTempNameRoom = 200;  // of the target's name, so the temporary name fits NAME_MAX
constexpr int kMaxLinks = 40;

bool g_noAnonymous = false;
std::function<bool()> g_beforeRename;
std::atomic<unsigned> g_counter{0};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The end of the chain of links that starts at `path` (path itself when it is no link), which
// may not exist yet. 0 or an errno.
int FollowLinks(std::string path, std::string& out) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      out = path;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      out = path;
      return 0;
    }
    if (hops == kMaxLinks) return ELOOP;
    std::vector<char> text(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= text.size()) return ENAMETOOLONG;  // changed while read
    const std::string link(text.data(), static_cast<size_t>(n));
    path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
  }
}

// When this process started, in seconds since the epoch (0 when /proc cannot say).
time_t ProcessStart() {
  static const time_t start = [] {
    std::ifstream statFile("/proc/self/stat");
    std::string line;
    std::getline(statFile, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return time_t(0);
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
      if (i != 22) continue;
      std::ifstream boot("/proc/stat");
      for (std::string key; boot >> key;) {
        if (key != "btime") continue;
        long long btime = 0;
        boot >> btime;
        return time_t(btime + std::atoll(field.c_str()) / ::sysconf(_SC_CLK_TCK));
      }
    }
    return time_t(0);
  }();
  return start;
}

// The writer's pid in a temporary name ".NAME.quimbo-new-PID-N", or 0 when it is none of ours.
pid_t TempWriter(std::string_view name) {
  if (name.empty() || name.front() != '.') return 0;
  const size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos) return 0;
  const std::string rest(name.substr(mark + kTempMark.size()));
  char* end = nullptr;
  const long pid = std::strtol(rest.c_str(), &end, 10);
  if (pid <= 0 || *end != '-' || end[1] == '\0') return 0;
  return static_cast<pid_t>(pid);
}

// Removes temporary files a killed save left in the folder: ours, and whose writer is gone or
// older than this process (a live writer's file is left alone).
void SweepStale(int dir) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return;
  }
  while (const dirent* e = ::readdir(d)) {
    const pid_t pid = TempWriter(e->d_name);
    if (pid == 0 || pid == ::getpid()) continue;
    struct stat st {};
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const bool gone = ::kill(pid, 0) != 0 && errno == ESRCH;
    if (gone || st.st_mtime < ProcessStart()) ::unlinkat(dir, e->d_name, 0);
  }
  ::closedir(d);
}

std::string NewTempName(const std::string& name) {
  // Appended piece by piece: GCC 12 at -O2 takes `"." + std::string` for an overlapping copy.
  std::string temp(1, '.');
  temp.append(name, 0, kTempNameRoom);
  temp.append(kTempMark);
  temp.append(std::to_string(::getpid()));
  temp.push_back('-');
  temp.append(std::to_string(++g_counter));
  return temp;
}

}  // namespace

SafeWriter::SafeWriter(const std::string& target) { Open(target); }

SafeWriter::~SafeWriter() { Release(); }

void SafeWriter::Fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

void SafeWriter::Open(const std::string& target) {
  if (target.empty() || target.back() == '/') return Fail(EISDIR);
  if (const int e = FollowLinks(target, destination_)) return Fail(e);
  folder_ = FolderOf(destination_);
  name_ = NameOf(destination_);
  struct stat old {};
  const bool replacing = ::stat(destination_.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return Fail(EISDIR);
  if (replacing && !S_ISREG(old.st_mode)) return Fail(EINVAL);  // never a device or FIFO
  dir_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) return Fail(errno);
  SweepStale(dir_);
  // The kernel takes the creation mask off 0666, as for any new file.
  if (!g_noAnonymous && ::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::openat(dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    anonymous_ = fd_ >= 0;
  }
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    tempName_ = NewTempName(name_);
    fd_ = ::openat(dir_, tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    tempName_.clear();
    return Fail(errno);
  }
  if (replacing) {
    // Owner and group first (a change of owner clears set-id bits), then the mode. Only root may
    // give a file away; for anyone else the new file is theirs, as it would be anyway.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)!::fchown(fd_, old.st_uid, old.st_gid);
    if (::fchmod(fd_, old.st_mode & 07777) != 0) Fail(errno);
  }
}

bool SafeWriter::Write(const void* data, size_t size) {
  if (error_ != 0 || fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? errno : ENOSPC);
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int SafeWriter::Commit() {
  if (error_ == 0 && fd_ < 0) Fail(EBADF);  // committed or abandoned already
  if (error_ == 0 && ::fsync(fd_) != 0) Fail(errno);
  if (error_ == 0 && g_beforeRename && !g_beforeRename()) Fail(ECANCELED);
  if (error_ == 0 && anonymous_) {
    // A name only for the moment before the rename; a kill in between leaves a file the next
    // save sweeps.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      tempName_ = NewTempName(name_);
      if (::linkat(AT_FDCWD, self.c_str(), dir_, tempName_.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
      const int e = errno;
      tempName_.clear();
      if (e != EEXIST) {
        Fail(e);
        break;
      }
    }
    if (error_ == 0 && tempName_.empty()) Fail(EEXIST);
  }
  if (error_ == 0) {
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) Fail(errno);
  }
  if (error_ == 0 && ::renameat(dir_, tempName_.c_str(), dir_, name_.c_str()) != 0) Fail(errno);
  if (error_ != 0) {
    Release();
    return error_;
  }
  tempName_.clear();
  // The rename is done; a folder that cannot be flushed (some file systems refuse) still has it.
  ::fsync(dir_);
  Release();
  return 0;
}

void SafeWriter::Abort() {
  Release();
  if (error_ == 0) error_ = ECANCELED;
}

void SafeWriter::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempName_.empty()) ::unlinkat(dir_, tempName_.c_str(), 0);
  tempName_.clear();
  if (dir_ >= 0) ::close(dir_);
  dir_ = -1;
}

int WriteFileSafely(const std::string& target, std::string_view bytes) {
  SafeWriter writer(target);
  writer.Write(bytes);
  return writer.Commit();
}

namespace testing {
void SetNoAnonymousFiles(bool on) { g_noAnonymous = on; }
void SetBeforeRename(std::function<bool()> hook) { g_beforeRename = std::move(hook); }
}  // namespace testing

int MakePrivateFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace quimbo::files
