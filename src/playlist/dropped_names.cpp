/*
 * Expands the names given by a drop or a command line into a flat list in the order they came. A
 * folder is replaced by the sorted paths of its regular files, while other paths pass through with
 * no check that they exist, so the caller meets a missing file later.
 */
#include "playlist/dropped_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "playlist/album_cue.h"
#include "playlist/list_formats.h"

namespace quimbo {

bool IsPlaylistFileName(std::string_view path) { return IsListName(path) || IsCueSheetName(path); }

std::vector<DroppedName> ExpandDroppedNames(const std::vector<std::string>& paths) {
  namespace fs = std::filesystem;
  std::vector<DroppedName> names;
  for (const std::string& path : paths) {
    std::error_code ec;
    if (!path.empty() && fs::is_directory(path, ec)) {
      std::vector<std::string> inFolder;
      // If the folder cannot be opened, the iterator starts at its end, inFolder stays empty and
      // the folder entry below reports it.
      for (const fs::directory_entry& entry : fs::directory_iterator(path, ec)) {
        if (entry.is_regular_file(ec)) inFolder.push_back(entry.path().string());
      }
      std::sort(inFolder.begin(), inFolder.end());
      if (inFolder.empty()) names.push_back({path, false, true});
      // `list` stays false even for a playlist inside the folder.
      for (std::string& file : inFolder) names.push_back({std::move(file), false, false});
      continue;
    }
    names.push_back({path, IsPlaylistFileName(path), false});
  }
  return names;
}

}  // namespace quimbo
