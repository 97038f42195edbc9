// The lists other players write, beside our own .pla: M3U and M3U8 (with #EXTINF lines), PLS
// and XSPF. Reading gives the entries as paths (bytes) the list names: relative entries resolved
// against the list's folder, file:// URLs percent-decoded to bytes; what cannot be a local file
// (another URL scheme, a remote host, a NUL byte) is skipped with a reason. Writing keeps every
// path's bytes: where a format needs UTF-8 (M3U8, XSPF) or a line cannot hold the name (a line
// break in it), the entry is a percent-encoded file:// URL instead.
//
// Threading: no shared state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/utf8.h"

namespace quimbo {

class Playlist;

enum class ListFormat { kPla, kM3u, kM3u8, kPls, kXspf };

// The format a name's extension asks for (.m3u, .m3u8, .pls, .xspf, in any case); kPla for .pla
// and for every other name, so a save without a known extension writes .pla as before.
ListFormat FormatOfName(std::string_view path);
// The name ends in one of the lists' extensions (.pla included): drops and the command line load it.
bool IsListName(std::string_view path);
// The format of a list read from `path`: a .pla name is always .pla; else the content's start
// (#EXTM3U, [playlist], an XML <playlist>) decides, then the extension, and .pla at last.
ListFormat DetectListFormat(std::string_view path, std::string_view bytes);

struct ListEntries {
  std::vector<std::string> paths;    // in list order
  std::vector<std::string> skipped;  // one line each: "NAME: why", NAME printable and short
};

// The entries of a list's bytes; `folder` is the list's folder, for relative entries. A .pla
// gives its entries as ParsePlaylistEntries does, untouched.
ListEntries ParseList(ListFormat format, std::string_view bytes, std::string_view folder);
// The folder a list's relative entries start from: the list's own (the working folder's for a bare name).
std::string ListFolder(const std::string& listPath);

// The file's bytes for the list in `format` (kPla: SerializePlaylist's, byte for byte).
std::string SerializeList(ListFormat format, const Playlist& playlist);

// Helpers, exposed for the tests.
using text::IsValidUtf8;  // platform/base's
std::string PercentDecode(std::string_view text);
// "file://" and the path with every byte but the unreserved ones and '/' percent-encoded.
std::string FileUrl(std::string_view path);
// A name for a log line: bytes that are not printable ASCII or UTF-8 as \xNN, cut to 200 bytes.
std::string PrintableEntry(std::string_view name);

// At most this many skipped entries are named one line each; the rest are counted in one line.
inline constexpr size_t kSkippedLinesShown = 20;
// Says each skipped entry (up to kSkippedLinesShown) of the list `listPath` on the log.
void LogSkipped(const std::string& listPath, const std::vector<std::string>& skipped);

}  // namespace quimbo
