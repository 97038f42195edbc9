#include "platform/cdrom/cue_sheet.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "platform/base/bounded_read.h"
#include "platform/cdrom/disc.h"

namespace quimbo::cdrom {

namespace {

constexpr int64_t kMaxCueBytes = 256 * 1024;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The FILE line's name: quoted (spaces allowed) or the first word.
bool FileName(std::istringstream& line, std::string& name) {
  line >> std::ws;
  if (line.peek() == '"') {
    line.get();
    std::getline(line, name, '"');
    return !line.fail() && !name.empty();
  }
  line >> name;
  return !name.empty();
}

// A TITLE or PERFORMER line's text: quoted (up to the closing quote, or the end of the line
// when there is none) or the rest of the line.
std::string TextField(std::istringstream& line) {
  line >> std::ws;
  std::string text;
  if (line.peek() == '"') {
    line.get();
    std::getline(line, text, '"');
  } else {
    std::getline(line, text);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  }
  return text;
}

// mm:ss:ff in sectors; -1 when malformed.
int32_t Msf(const std::string& text) {
  int m = 0, s = 0, f = 0;
  char c1 = 0, c2 = 0;
  std::istringstream in(text);
  if (!(in >> m >> c1 >> s >> c2 >> f) || c1 != ':' || c2 != ':') return -1;
  if (m < 0 || m > 99 || s < 0 || s > 59 || f < 0 || f >= kSectorsPerSecond) return -1;
  return (m * 60 + s) * kSectorsPerSecond + f;
}

bool RegularFile(const std::string& path, int64_t& bytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  bytes = st.st_size;
  return true;
}

}  // namespace

std::optional<CueSheet> ReadCueSheet(const std::string& cuePath) {
  // Opened without blocking and checked once it is open: a FIFO or a device put in its place
  // after a look at the name would otherwise hang or flood the reader.
  std::string bytes;
  if (files::ReadRegularFile(cuePath, size_t(kMaxCueBytes), bytes) != 0 || bytes.empty()) return std::nullopt;
  std::istringstream in(bytes);

  CueSheet sheet;
  int files = 0;
  bool indexed = true;  // the track before has its INDEX 01
  std::string text;
  while (std::getline(in, text)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::istringstream line(text);
    std::string word;
    if (!(line >> word)) continue;
    word = Upper(word);
    if (word == "FILE") {
      std::string name;
      std::string type;
      if (!FileName(line, name) || ++files > 1 || !sheet.tracks.empty()) return std::nullopt;
      // Raw little-endian sectors only: a WAVE or MP3 file read as sectors would be noise.
      if (!(line >> type) || Upper(type) != "BINARY") return std::nullopt;
      std::filesystem::path p(name);
      if (p.is_relative()) p = std::filesystem::path(cuePath).parent_path() / p;
      sheet.binPath = p.lexically_normal().string();
    } else if (word == "TRACK") {
      int number = 0;
      std::string mode;
      if (files == 0 || !indexed || !(line >> number >> mode) || number < 1 || number > 99) return std::nullopt;
      if (!sheet.tracks.empty() && number != sheet.tracks.back().number + 1) return std::nullopt;
      sheet.tracks.push_back({number, Upper(mode) == "AUDIO", -1, {}, {}});
      indexed = false;
    } else if (word == "TITLE" || word == "PERFORMER") {
      // The last one given wins, as with any repeated cue command.
      std::string& field = sheet.tracks.empty() ? (word == "TITLE" ? sheet.title : sheet.performer)
                                                : (word == "TITLE" ? sheet.tracks.back().title : sheet.tracks.back().performer);
      field = TextField(line);
    } else if (word == "INDEX") {
      int index = -1;
      std::string at;
      if (sheet.tracks.empty() || !(line >> index >> at)) return std::nullopt;
      const int32_t sector = Msf(at);
      if (sector < 0) return std::nullopt;
      if (index == 1) {
        if (sheet.tracks.size() > 1 && sector <= sheet.tracks[sheet.tracks.size() - 2].firstSector) return std::nullopt;
        sheet.tracks.back().firstSector = sector;
        indexed = true;
      }
    }
  }
  if (sheet.tracks.empty() || !indexed) return std::nullopt;
  if (!RegularFile(sheet.binPath, sheet.binBytes)) return std::nullopt;
  const int64_t binSectors = sheet.binBytes / kSectorBytes;
  if (sheet.tracks.back().firstSector >= binSectors) return std::nullopt;
  return sheet;
}

namespace {

constexpr const char* kLinkPrefix = "quimbo-cd-";
constexpr const char* kLinkNames[] = {"disc.cue", "disc.bin"};
// A folder with no links yet may be one another process is making: left alone this long.
constexpr time_t kEmptyFolderGrace = 60;

std::string TmpDir() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// Removes the folder `name` in `parent` if it is a stale link folder of ours; true when removed.
bool RemoveIfStale(int parent, const char* name) {
  struct stat st {};
  if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    return false;
  }
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // Its maker holds the lock while it lives; the kernel drops it when the maker dies.
  bool stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  int links = 0;
  if (stale) {
    for (const char* link : kLinkNames) {
      struct stat ls {};
      if (::fstatat(fd, link, &ls, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISLNK(ls.st_mode)) stale = false;  // not what we make: not ours to remove
        ++links;
      }
    }
    if (links == 0 && st.st_mtime > std::time(nullptr) - kEmptyFolderGrace) stale = false;
  }
  if (stale) {
    for (const char* link : kLinkNames) ::unlinkat(fd, link, 0);
    // Anything else inside makes this fail, and the folder stays.
    stale = ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
  }
  ::close(fd);
  return stale;
}

}  // namespace

int SweepStaleImageLinks(const std::string& tmpDir) {
  DIR* d = ::opendir((tmpDir.empty() ? TmpDir() : tmpDir).c_str());
  if (!d) return 0;
  int removed = 0;
  const size_t prefix = std::strlen(kLinkPrefix);
  while (const dirent* e = ::readdir(d)) {
    if (std::strncmp(e->d_name, kLinkPrefix, prefix) == 0 && std::strlen(e->d_name) == prefix + 6 &&
        RemoveIfStale(::dirfd(d), e->d_name)) {
      ++removed;
    }
  }
  ::closedir(d);
  return removed;
}

ImageLinks::~ImageLinks() { Remove(); }

void ImageLinks::Remove() {
  if (dir_.empty()) return;
  for (const char* link : kLinkNames) ::unlink((dir_ + "/" + link).c_str());
  ::rmdir(dir_.c_str());
  if (dirFd_ >= 0) ::close(dirFd_);
  dirFd_ = -1;
  dir_.clear();
  cue_.clear();
  bin_.clear();
}

std::string ImageLinks::Point(const std::string& cuePath, const std::string& binPath) {
  std::error_code ec;
  const std::string cue = std::filesystem::absolute(cuePath, ec).string();
  const std::string bin = std::filesystem::absolute(binPath, ec).string();
  if (!dir_.empty() && cue == cue_ && bin == bin_) return dir_ + "/disc.cue";
  Remove();
  const std::string tmp = TmpDir();
  // What earlier processes killed while they had an image open left behind.
  SweepStaleImageLinks(tmp);
  std::string pattern = tmp + "/" + kLinkPrefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) return {};
  dir_ = pattern;
  dirFd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // Blocking: a sweep in another process may hold it for a moment to look.
  if (dirFd_ < 0 || ::flock(dirFd_, LOCK_EX) != 0) {
    Remove();
    return {};
  }
  if (::symlink(cue.c_str(), (dir_ + "/disc.cue").c_str()) != 0 ||
      ::symlink(bin.c_str(), (dir_ + "/disc.bin").c_str()) != 0) {
    Remove();
    return {};
  }
  cue_ = cue;
  bin_ = bin;
  return dir_ + "/disc.cue";
}

}  // namespace quimbo::cdrom
