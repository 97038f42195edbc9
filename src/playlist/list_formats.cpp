// Reading the lists of other players (see list_formats.h). Every scan is linear in the list's
// bytes, which the bounded reader has capped, so a huge or binary list costs time in proportion
// and never more.
#include "playlist/list_formats.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/base/bounded_read.h"
#include "platform/base/log.h"
#include "platform/base/utf8.h"
#include "playlist/pla_file.h"
#include "playlist/playlist.h"

namespace quimbo {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, which bytes above 0x7F would be as plain char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// XML's blanks around a location: spaces, tabs and line breaks.
std::string_view TrimXmlSpace(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Lines are split at '\n' only, so the '\r' of a CRLF list is still at the end and is removed
// here.
std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

std::string_view ExtensionOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/a.b/song" has no extension, "/a/x.m3u" has
  // ".m3u".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot);
}


// UTF-16 (after its BOM) as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  auto unit = [&](size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? uint32_t(a << 8 | b) : uint32_t(b << 8 | a);
  };
  // Needs two bytes for a unit, so an odd last byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step below
      // skips the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    text::AppendUtf8(c, out);
  }
  return out;
}

// The text of a list: a UTF-8 BOM dropped, UTF-16 with a BOM made UTF-8; anything else is kept
// as its bytes (UTF-8 when valid, else the bytes the names are on disk).
std::string TextOf(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return Utf16ToUtf8(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return Utf16ToUtf8(bytes.substr(2), true);
  return std::string(bytes);
}

// Calls `line` with each line of `text` (without its line break).
template <typename F>
void ForEachLine(std::string_view text, F&& line) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    // A last line without a line break is still delivered, while a final line break adds no empty
    // line.
    if (end == std::string_view::npos) end = text.size();
    line(text.substr(begin, end - begin));
    begin = end + 1;
  }
}

// "scheme:" of an entry: letters, digits, + - . after a letter, at least two long (so "C:\x" is a path).
size_t SchemeLength(std::string_view entry) {
  if (entry.empty() || !std::isalpha(static_cast<unsigned char>(entry[0]))) return 0;
  for (size_t i = 1; i < entry.size() && i < 32; ++i) {
    const auto c = static_cast<unsigned char>(entry[i]);
    // "http:" gives 4, but "C:" has its colon at index 1 and gives 0. With no colon in the first
    // 32 characters the entry counts as a path.
    if (c == ':') return i >= 2 ? i : 0;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// One entry as a local path, or the reason it is none. `isUri`: XSPF's relative locations are
// URI references, so percent escapes are decoded there too.
void AddEntry(std::string_view entry, std::string_view folder, bool isUri, ListEntries& out) {
  // An empty entry joined to the folder would name the folder itself, so it is dropped without a
  // line in `skipped`.
  if (entry.empty()) return;
  std::string path;
  if (const size_t scheme = SchemeLength(entry); scheme > 0) {
    if (Lower(entry.substr(0, scheme)) != "file") {
      out.skipped.push_back(PrintableEntry(entry) + ": not a local file");
      return;
    }
    std::string_view rest = entry.substr(scheme + 1);
    if (rest.starts_with("//")) {
      rest.remove_prefix(2);
      const size_t slash = rest.find('/');
      const std::string_view host = rest.substr(0, slash == std::string_view::npos ? rest.size() : slash);
      if (!host.empty() && Lower(host) != "localhost") {
        out.skipped.push_back(PrintableEntry(entry) + ": a file on another machine");
        return;
      }
      // The slash stays as the start of the absolute path. A URL with a host and no path leaves
      // `rest` empty and is refused below.
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    // Decoded only after the host is cut off, so an escaped slash (%2F) cannot move the point
    // where the host ends.
    path = PercentDecode(rest);
    if (path.empty() || path[0] != '/') {
      out.skipped.push_back(PrintableEntry(entry) + ": not a local file");
      return;
    }
  } else {
    path = isUri ? PercentDecode(entry) : std::string(entry);
  }
  // A "%00" decodes to a NUL, where the system's file calls would cut the name short and open
  // something else.
  if (path.find('\0') != std::string::npos) {
    out.skipped.push_back(PrintableEntry(entry) + ": not a file name");
    return;
  }
  // A CD track's name is not relative to any folder and stays as written. Otherwise "../b.mp3" in
  // a list in /m/lists becomes /m/b.mp3; this works on the text alone, so symbolic links are not
  // followed.
  if (path[0] != '/' && !IsCdTrack(path)) {
    path = (std::filesystem::path(std::string(folder)) / path).lexically_normal().string();
  }
  out.paths.push_back(std::move(path));
}

void ParseM3u(std::string_view text, std::string_view folder, ListEntries& out) {
  ForEachLine(text, [&](std::string_view line) {
    line = TrimSpace(line);
    if (!line.empty() && line[0] != '#') AddEntry(line, folder, false, out);
  });
}

void ParsePls(std::string_view text, std::string_view folder, ListEntries& out) {
  // FileN=... in N's order; a repeated N keeps the first.
  std::map<unsigned long long, std::string_view> files;
  ForEachLine(text, [&](std::string_view line) {
    line = TrimSpace(line);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || !StartsWithNoCase(line, "file")) return;
    // The four letters of "file" hold no '=', so `eq` is at least 4 and the subtraction cannot
    // wrap.
    const std::string_view number = TrimSpace(line.substr(4, eq - 4));
    // Eighteen digits always fit in an unsigned long long, so stoull below cannot throw. "File="
    // and "FileX=" are ignored.
    if (number.empty() || number.size() > 18 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return;
    }
    // The map orders by value, so File10 comes after File2, and emplace leaves an existing number
    // alone. The stored views point into `text`, which has to outlive the map.
    files.emplace(std::stoull(std::string(number)), TrimSpace(line.substr(eq + 1)));
  });
  for (const auto& [number, entry] : files) AddEntry(entry, folder, false, out);
}

// XML's five named entities and character references; anything else is kept as it stands.
std::string XmlUnescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t semi = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    // A ';' too far away does not belong to this '&', which is then plain text. The longest code
    // point in hex, "&#x10FFFF;", has its ';' at distance 9 and fits.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += text[i];
      continue;
    }
    const std::string_view name = text.substr(i + 1, semi - i - 1);
    static const std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool done = false;
    for (const auto& [entity, ch] : kNamed) {
      // The output is not scanned again, so "&amp;lt;" becomes the text "&lt;" and not "<".
      if (name == entity) out += ch, done = true;
    }
    if (!done && name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits(name.substr(hex ? 2 : 1));
      char* end = nullptr;
      const unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // The whole of `digits` must be a number: "&#x41;" gives A, while "&#12z;" stays as text.
      // Zero and values past Unicode's last code point, 0x10FFFF, are refused as well.
      if (end && *end == '\0' && code > 0 && code < 0x110000) {
        text::AppendUtf8(static_cast<char32_t>(code), out);
        done = true;
      }
    }
    if (!done) {
      // Only the '&' is copied; the characters after it go through the loop as usual, so an
      // unknown entity comes out unchanged.
      out += text[i];
      continue;
    }
    // The loop's own increment then steps past the ';'.
    i = semi;
  }
  return out;
}

// The <location> of each <track> after <trackList>: a reader of just what a list needs.
void ParseXspf(std::string_view text, std::string_view folder, ListEntries& out) {
  size_t at = text.find("<trackList");
  if (at == std::string_view::npos) return;
  // The first match is <trackList itself; the check of the character after "<track" rejects it
  // because an 'L' follows.
  while ((at = text.find("<track", at)) != std::string_view::npos) {
    at += 6;
    if (at >= text.size() || (text[at] != '>' && text[at] != ' ' && text[at] != '\t' && text[at] != '\n' && text[at] != '\r')) {
      continue;  // <trackList>, <trackNum>: not a track
    }
    const size_t end = text.find("</track>", at);
    // A last track without its closing tag runs to the end of the text; its location is still read
    // before the loop stops.
    const std::string_view track = text.substr(at, end == std::string_view::npos ? text.npos : end - at);
    const size_t open = track.find("<location");
    // A missing piece is passed on as npos, so the one test of `close` covers all three searches.
    // Looking for '>' separately lets the tag carry attributes.
    const size_t content = open == std::string_view::npos ? open : track.find('>', open);
    const size_t close = content == std::string_view::npos ? content : track.find("</location>", content);
    if (close != std::string_view::npos) {
      // Trimmed before unescaping, so a blank written as a character reference at either end
      // survives. AddEntry decodes percent escapes afterwards: "a%20&amp;b" becomes "a%20&b", then
      // "a &b".
      const std::string location = XmlUnescape(TrimXmlSpace(track.substr(content + 1, close - content - 1)));
      AddEntry(location, folder, true, out);
    }
    if (end == std::string_view::npos) break;
    at = end;
  }
}

}  // namespace

ListFormat FormatOfName(std::string_view path) {
  const std::string extension = Lower(ExtensionOf(path));
  if (extension == ".m3u") return ListFormat::kM3u;
  if (extension == ".m3u8") return ListFormat::kM3u8;
  if (extension == ".pls") return ListFormat::kPls;
  if (extension == ".xspf") return ListFormat::kXspf;
  // Unknown extensions land here too, so this result alone does not show that a name is a list;
  // IsListName checks ".pla" separately for that reason.
  return ListFormat::kPla;
}

bool IsListName(std::string_view path) {
  return FormatOfName(path) != ListFormat::kPla || Lower(ExtensionOf(path)) == ".pla";
}

ListFormat DetectListFormat(std::string_view path, std::string_view bytes) {
  // The name settles a .pla whatever its bytes look like; for other names the content is tried
  // first.
  if (Lower(ExtensionOf(path)) == ".pla") return ListFormat::kPla;
  const std::string head = TextOf(bytes.substr(0, 4096));
  std::string_view start = head;
  while (!start.empty() && std::isspace(static_cast<unsigned char>(start.front()))) start.remove_prefix(1);
  const ListFormat byName = FormatOfName(path);
  // An #EXTM3U header outweighs the extension: such a list named x.pls is read as M3U. The name
  // only picks between the two M3U kinds.
  if (start.starts_with("#EXTM3U")) return byName == ListFormat::kM3u8 ? ListFormat::kM3u8 : ListFormat::kM3u;
  if (StartsWithNoCase(start, "[playlist]")) return ListFormat::kPls;
  if (start.starts_with("<?xml") || start.starts_with("<playlist")) {
    // An XML declaration can open any document, so a <playlist tag must also appear in the bytes
    // examined; otherwise the name decides.
    if (head.find("<playlist") != std::string::npos) return ListFormat::kXspf;
  }
  return byName;
}

ListEntries ParseList(ListFormat format, std::string_view bytes, std::string_view folder) {
  ListEntries out;
  // Handled before TextOf, so the entries keep their exact bytes with no BOM removed and no
  // conversion. `folder` plays no part here.
  if (format == ListFormat::kPla) {
    out.paths = ParsePlaylistEntries(bytes);
    return out;
  }
  // The parsers work on views into this string, so it has to live until they return.
  const std::string text = TextOf(bytes);
  switch (format) {
    case ListFormat::kM3u:
    case ListFormat::kM3u8: ParseM3u(text, folder, out); break;
    case ListFormat::kPls: ParsePls(text, folder, out); break;
    case ListFormat::kXspf: ParseXspf(text, folder, out); break;
    case ListFormat::kPla: break;
  }
  return out;
}

std::string ListFolder(const std::string& listPath) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(listPath), ec);
  // If the current folder cannot be found, the path is used as given and the result may be
  // relative.
  if (ec) full = listPath;
  return full.parent_path().string();
}

std::string PercentDecode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present and valid, so "100%" and "%zz" stay as they are. "%41" gives 4 *
    // 16 + 1 = 65, the letter A.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string FileUrl(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    // Works on bytes, not characters: a UTF-8 é (C3 A9) becomes %C3%A9 and a space %20. Slashes
    // stay, so the path keeps its parts.
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string PrintableEntry(std::string_view name) {
  constexpr size_t kMax = 200;
  const bool utf8 = IsValidUtf8(name.substr(0, std::min(name.size(), kMax + 4)));
  std::string out;
  for (size_t i = 0; i < name.size() && out.size() < kMax; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // Control bytes are escaped, so a line break in a name shows as \x0a and cannot split a log
    // line. Bytes from 0x80 up pass only if the checked start of the name is valid UTF-8.
    if ((c >= 0x20 && c < 0x7F) || (utf8 && c >= 0x80)) {
      out += name[i];
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (out.size() >= kMax) out += "...";
  return out;
}

void LogSkipped(const std::string& listPath, const std::vector<std::string>& skipped) {
  const std::string list = PrintableEntry(listPath);
  // The entries are logged as they are, since AddEntry has already made the names in them
  // printable; only the list's own path is converted here.
  for (size_t i = 0; i < skipped.size() && i < kSkippedLinesShown; ++i) {
    log::Warning("playlist", "skipped " + skipped[i] + " (in " + list + ")");
  }
  // The rest share one line with their count, so a list full of bad entries cannot flood the log.
  if (skipped.size() > kSkippedLinesShown) {
    log::Warning("playlist", "skipped " + std::to_string(skipped.size() - kSkippedLinesShown) + " more entries of " + list);
  }
}

}  // namespace quimbo
