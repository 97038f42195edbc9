// Writing the lists of other players (see list_formats.h), as the peers write them: M3U with
// #EXTM3U and #EXTINF, PLS version 2, XSPF with file:// locations.
#include <string>

#include "playlist/list_formats.h"
#include "playlist/pla_file.h"
#include "playlist/playlist.h"

namespace quimbo {

namespace {

// An item's title in a list: its tag title, else the file's name without its extension; bytes
// that would break the format (a line break, a control byte) become spaces, and where UTF-8 is
// needed an invalid name's bytes beyond ASCII become '?'.
std::string TitleOf(const PlayItem& item, bool needUtf8) {
  std::string title = item.title;
  if (title.empty()) {
    title = DisplayName(item.path);
    if (const size_t dot = title.find_last_of('.'); dot != std::string::npos && dot > 0) title.resize(dot);
  }
  const bool ascii = needUtf8 && !IsValidUtf8(title);
  for (char& ch : title) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) ch = ' ';
    if (ascii && c >= 0x80) ch = '?';
  }
  return title;
}

// The entry of a line-based list: the path as its bytes, unless the line could not hold it or
// read it back as the same path (a line break, leading or trailing blanks, a leading '#', a
// or the format needs UTF-8 and the name is not: then a file:// URL.
std::string LineEntry(const std::string& path, bool needUtf8) {
  const bool plain = !path.empty() && path.find_first_of("\r\n") == std::string::npos && path.front() != ' ' &&
                     path.front() != '\t' && path.front() != '#' && path.back() != ' ' && path.back() != '\t' &&
                     (!needUtf8 || IsValidUtf8(path));
  if (plain || IsCdTrack(path)) return path;
  if (path.front() == '/') return FileUrl(path);
  return path;  // a relative name that cannot be a URL: as it is
}

std::string XmlEscape(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

std::string WriteM3u(const Playlist& playlist, bool utf8) {
  std::string out = "#EXTM3U\n";
  for (const PlayItem& item : playlist) {
    out += "#EXTINF:" + std::to_string(LengthSeconds(item)) + "," + TitleOf(item, utf8) + "\n";
    out += LineEntry(item.path, utf8) + "\n";
  }
  return out;
}

std::string WritePls(const Playlist& playlist) {
  std::string out = "[playlist]\n";
  int n = 0;
  for (const PlayItem& item : playlist) {
    const std::string k = std::to_string(++n);
    out += "File" + k + "=" + LineEntry(item.path, false) + "\n";
    out += "Title" + k + "=" + TitleOf(item, false) + "\n";
    out += "Length" + k + "=" + std::to_string(LengthSeconds(item)) + "\n";
  }
  out += "NumberOfEntries=" + std::to_string(n) + "\nVersion=2\n";
  return out;
}

std::string WriteXspf(const Playlist& playlist) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
      "  <trackList>\n";
  for (const PlayItem& item : playlist) {
    out += "    <track>\n";
    const bool absolute = !item.path.empty() && item.path.front() == '/';
    out += "      <location>" + XmlEscape(absolute ? FileUrl(item.path) : FileUrl(item.path).substr(7)) + "</location>\n";
    out += "      <title>" + XmlEscape(TitleOf(item, true)) + "</title>\n";
    if (const int seconds = LengthSeconds(item); seconds > 0) {
      out += "      <duration>" + std::to_string(seconds * 1000LL) + "</duration>\n";
    }
    out += "    </track>\n";
  }
  out += "  </trackList>\n</playlist>\n";
  return out;
}

}  // namespace

std::string SerializeList(ListFormat format, const Playlist& playlist) {
  switch (format) {
    case ListFormat::kM3u: return WriteM3u(playlist, false);
    case ListFormat::kM3u8: return WriteM3u(playlist, true);
    case ListFormat::kPls: return WritePls(playlist);
    case ListFormat::kXspf: return WriteXspf(playlist);
    case ListFormat::kPla: break;
  }
  return SerializePlaylist(playlist);
}

}  // namespace quimbo
