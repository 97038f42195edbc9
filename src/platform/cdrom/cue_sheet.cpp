#include "platform/cdrom/cue_sheet.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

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
  int64_t cueBytes = 0;
  if (!RegularFile(cuePath, cueBytes) || cueBytes <= 0 || cueBytes > kMaxCueBytes) return std::nullopt;
  std::ifstream in(cuePath, std::ios::binary);
  if (!in) return std::nullopt;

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
      sheet.tracks.push_back({number, Upper(mode) == "AUDIO", -1});
      indexed = false;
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

ImageLinks::~ImageLinks() { Remove(); }

void ImageLinks::Remove() {
  if (dir_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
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
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quimbo-cd-XXXXXX";
  if (!::mkdtemp(pattern.data())) return {};
  dir_ = pattern;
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
