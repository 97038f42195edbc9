// Threading: no shared state (see list_reading.h).
#include "playlist/list_reading.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "platform/base/bounded_read.h"
#include "playlist/album_cue.h"
#include "playlist/pla_file.h"
#include "playlist/playlist.h"

namespace quimbo {

bool NamesAFile(const std::string& path) {
  struct stat info {};
  const std::optional<CueTrackRef> track = ParseCueTrackRef(path);
  const std::string& file = track ? track->sheet : path;
  return IsCdTrack(path) || (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode));
}

namespace {

bool IsListFile(std::string_view path) { return IsListName(path) || IsCueSheetName(path); }

// The name a list is known by in the seen-set: links and "." or ".." resolved, so one file
// reached by two names is still one list.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : canonical.string();
}

class Reader {
 public:
  ListEntries entries;

  // Reads `path` at nesting `depth` (1: the list the load names); its entries join `entries`.
  int Read(const std::string& path, int depth) {
    seen_.insert(Canonical(path));
    std::string bytes;
    const int error = ReadWholeFile(path, bytes);
    const bool cueSheet = IsCueSheetName(path);
    const ListFormat format = DetectListFormat(path, bytes);
    ListEntries read = cueSheet ? CueSheetEntries(path, bytes) : ParseList(format, bytes, ListFolder(path));
    bytes = std::string();
    for (std::string& line : read.skipped) entries.skipped.push_back(std::move(line));
    // Another player's list names files that may be gone: each is said once, and not measured.
    const bool screen = cueSheet || format != ListFormat::kPla;
    for (std::string& entry : read.paths) {
      if (!entry.empty() && IsListFile(entry)) {
        Nested(entry, depth + 1);
      } else if (!screen || NamesAFile(entry)) {
        entries.paths.push_back(std::move(entry));
      } else {
        entries.skipped.push_back(PrintableEntry(entry) + ": not a readable file");
      }
    }
    return error;
  }

 private:
  void Nested(const std::string& path, int depth) {
    if (seen_.count(Canonical(path)) != 0) {
      entries.skipped.push_back(PrintableEntry(path) + ": a list already read in this load (lists naming each other)");
    } else if (depth > kListNestingDepth) {
      entries.skipped.push_back(PrintableEntry(path) + ": lists nested more than " +
                                std::to_string(kListNestingDepth) + " deep");
    } else if (const int error = Read(path, depth)) {
      entries.skipped.push_back(PrintableEntry(path) + ": the list cannot be read (" + files::ReadErrorText(error) + ")");
    }
  }

  std::set<std::string> seen_;
};

}  // namespace

ListEntries ReadListExpanded(const std::string& path, int& error) {
  Reader reader;
  error = reader.Read(path, 1);
  return std::move(reader.entries);
}

}  // namespace quimbo
