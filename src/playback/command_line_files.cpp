// Threading: UI thread only (see command_line_files.h).
#include "playback/command_line_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "playback/printable_name.h"
#include "playlist/album_cue.h"
#include "playlist/dropped_names.h"
#include "playlist/list_formats.h"
#include "playlist/list_reading.h"
#include "playlist/playlist.h"

namespace quimbo {

namespace {

void Skip(std::FILE* err, const std::string& name, const char* why) {
  std::fprintf(err, "quimbo: skipped %s: %s\n", PrintableName(name).c_str(), why);
}

// Gathers the accepted paths in order, so that all the arguments become one load job; refusals are
// printed as they are met.
struct Appender {
  std::FILE* err;
  std::vector<std::string> files;

  void Skip(const std::string& name, const char* why) const { quimbo::Skip(err, name, why); }
  void File(const std::string& path) {
    struct stat info {};
    const std::optional<CueTrackRef> track = ParseCueTrackRef(path);
    const std::string& file = track ? track->sheet : path;  // a cue sheet's track: the sheet must be
    // stat follows symbolic links, so a link to a regular file passes, while a folder, pipe or
    // device is refused even when readable.
    if (file.empty() || ::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(file.c_str(), R_OK) != 0) {
      Skip(path, "not a readable file");
      return;
    }
    // Keeps the whole reference, not just the sheet's path, so that the chosen track is still
    // known when the item is loaded.
    files.push_back(path);
  }
  void List(const std::string& path) {
    int error = 0;
    // What was read before a failure joins, as a Load keeps it; any of the list formats, and the
    // lists it names in their place.
    const ListEntries entries = ReadListExpanded(path, error);
    if (error != 0) Skip(path, "the list cannot be read whole");
    for (size_t i = 0; i < entries.skipped.size() && i < kSkippedLinesShown; ++i) {
      std::fprintf(err, "quimbo: skipped %s\n", entries.skipped[i].c_str());
    }
    // Were the limit 5, 8 skipped entries would give five lines and then "3 more".
    if (entries.skipped.size() > kSkippedLinesShown) {
      std::fprintf(err, "quimbo: skipped %zu more entries of %s\n", entries.skipped.size() - kSkippedLinesShown,
                   PrintableName(path).c_str());
    }
    for (const std::string& entry : entries.paths) {
      // Entries go straight to File, so a folder among them is skipped, not expanded.
      if (!entry.empty()) File(entry);
    }
  }
};

std::string Absolute(const std::string& argument) {
  std::error_code ec;
  // Works on the text alone: in /music, "../a/./b.mp3" becomes "/a/b.mp3". On failure ec is set,
  // nothing is thrown for it, and the argument stays as given.
  std::string path = std::filesystem::absolute(std::filesystem::path(argument), ec).lexically_normal().string();
  return ec ? argument : path;
}

}  // namespace

bool AppendCommandLineFiles(const std::vector<std::string>& arguments, ItemLoading& loading, std::FILE* err,
                            LoadHooks hooks) {
  Appender append{err, {}};
  for (const std::string& argument : arguments) {
    if (argument.empty()) {
      append.Skip(argument, "not a readable file");
      continue;
    }
    for (const DroppedName& name : ExpandDroppedNames({Absolute(argument)})) {
      if (name.folder) {
        append.Skip(name.path, "a folder without files");
      } else if (name.list) {
        append.List(name.path);
      } else {
        append.File(name.path);
      }
    }
  }
  // Load is not called here, so none of the hooks run.
  if (append.files.empty()) return false;
  // The capture moves the caller's hook out before the assignment replaces it, so both run, the
  // message first. Only the pointer err is held: the stream must stay open until the load is over.
  hooks.skipped = [err, skipped = std::move(hooks.skipped)](const std::string& path) {
    Skip(err, path, "no length could be read from it");
    if (skipped) skipped(path);
  };
  loading.Load(std::move(append.files), std::move(hooks));
  return true;
}

}  // namespace quimbo
