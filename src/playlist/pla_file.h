// The playlist file (.pla): each item's path as its stored bytes followed by one 00 byte, in
// list order, and nothing else. Durations are not stored; they are measured again at load.
//
// Threading: no shared state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quimbo {

class Playlist;

// The file's bytes for the list.
std::string SerializePlaylist(const Playlist& playlist);
// The entries of a file's bytes: every 00 byte ends one (an entry may be empty, of any length);
// bytes after the last 00 byte are dropped.
std::vector<std::string> ParsePlaylistEntries(std::string_view bytes);

// A list of 50 000 long names is a few MiB; a larger file is not a list.
inline constexpr size_t kPlaylistMaxBytes = size_t(64) << 20;

// Reads the whole file into `bytes`; 0, or the errno of the failure, with what was read before
// it left in `bytes`. A FIFO or a device is refused without waiting (files::kNotRegularFile), a
// file larger than kPlaylistMaxBytes with EFBIG.
int ReadWholeFile(const std::string& path, std::string& bytes);
// Writes `bytes` as the file `path` without ever leaving a damaged one, through the shared safe
// writer (platform/base/safe_file.h: a symlinked list stays a link, a replaced one keeps its
// mode). 0, or the errno of the failure (the old file, if any, is then untouched).
int WriteFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace quimbo
