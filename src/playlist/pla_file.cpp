/*
 * Turns a playlist into zero-terminated paths and back purely in memory, and leaves file access
 * and its error codes to the shared file helpers.
 */
#include "playlist/pla_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/bounded_read.h"
#include "platform/base/safe_file.h"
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
  // Two zero bytes in a row yield an empty entry: a, 00, 00, b gives "a" and "", and the
  // unterminated b is not added.
  for (size_t zero; (zero = bytes.find('\0', begin)) != std::string_view::npos; begin = zero + 1) {
    entries.emplace_back(bytes.substr(begin, zero - begin));
  }
  return entries;
}

int ReadWholeFile(const std::string& path, std::string& bytes) {
  return files::ReadRegularFile(path, kPlaylistMaxBytes, bytes);
}

int WriteFileReplacing(const std::string& path, std::string_view bytes) { return files::WriteFileSafely(path, bytes); }

}  // namespace quimbo
