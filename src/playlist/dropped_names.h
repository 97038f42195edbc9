// What a drop or the command line names, taken the same way by both: a folder stands for the
// regular files directly in it (sorted by name; its subfolders are not entered), a name ending
// in ".pla", ".m3u", ".m3u8", ".pls" or ".xspf" (any case) is a playlist file
// (list_formats.h), anything else is a file to measure.
//
// Threading: no shared state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quimbo {

struct DroppedName {
  std::string path;
  bool list = false;   // a playlist file: its entries are what it names
  bool folder = false; // set on the one entry an empty or unreadable folder gives (path: the folder)
  bool operator==(const DroppedName&) const = default;
};

bool IsPlaylistFileName(std::string_view path);
// The names in order, folders opened. An empty or unreadable folder gives one entry with
// `folder` set, so that a caller can say so; callers that need not skip it.
std::vector<DroppedName> ExpandDroppedNames(const std::vector<std::string>& paths);

}  // namespace quimbo
