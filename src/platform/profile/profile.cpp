/*
 * Reads and edits INI text by loading the whole file at each call and splitting it into lines that
 * keep their own endings; nothing is cached in between. Both getters go through Lookup, which
 * stops at the first match. The writer changes or inserts entries in the same list of lines and
 * joins it again, so the lines it leaves alone come out byte for byte.
 */
#include "platform/profile/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/base/bounded_read.h"
#include "platform/base/safe_file.h"

namespace quimbo::profile {

namespace {

struct Line {
  std::string text;  // without its ending
  std::string eol;   // "\n", "\r\n" or "" for a last line without one
};

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// Folds A to Z by hand, so the locale has no say and bytes outside ASCII must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::vector<Line> SplitLines(const std::string& data) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    const size_t nl = data.find('\n', pos);
    if (nl == std::string::npos) {
      lines.push_back({data.substr(pos), ""});
      break;
    }
    // When the line is empty, nl equals pos and the byte before it belongs to the previous line or
    // lies before the data, so it is not looked at.
    const bool crlf = nl > pos && data[nl - 1] == '\r';
    lines.push_back({data.substr(pos, nl - pos - (crlf ? 1 : 0)), crlf ? "\r\n" : "\n"});
    pos = nl + 1;
  }
  return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view text) {
  const std::string_view t = Trim(text);
  if (t.empty() || t.front() != '[') return std::nullopt;
  // "[Main" without a closing bracket still names Main, and anything after the first ']' is
  // ignored.
  const size_t close = t.find(']');
  return Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

bool IsComment(std::string_view text) {
  const std::string_view t = Trim(text);
  return !t.empty() && (t.front() == ';' || t.front() == '#');
}

struct KeyLine {
  std::string_view key, value;
};

// Splits at the first '=', so "a=b=c" has the key a and the value b=c. The views point into `text`
// and last only as long as it does.
std::optional<KeyLine> SplitKey(std::string_view text) {
  if (IsComment(text)) return std::nullopt;
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(text.substr(0, eq)), Trim(text.substr(eq + 1))};
}

}  // namespace

bool MakeProfileFolder(const std::string& path) {
  const size_t end = path.rfind('/');
  if (end == std::string::npos || end == 0) return true;
  return files::MakePrivateFolders(path.substr(0, end)) == 0;
}

namespace {

// Whole file; nothing when it cannot be read (a missing file reads as empty with exists false).
std::optional<std::string> ReadAll(const std::string& path, bool* exists) {
  *exists = false;
  std::string data;
  const int error = files::ReadRegularFile(path, kMaxFileBytes, data);
  if (error == ENOENT) return std::string();
  *exists = true;
  if (error != 0) return std::nullopt;
  return data;
}

// Index of the first line of the section's header, or nothing.
std::optional<size_t> FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (const auto name = SectionName(lines[i].text); name && SameName(*name, section)) return i;
  }
  return std::nullopt;
}

// Searches only the first section of that name and takes its first matching key. A key with
// nothing after '=' counts as found, so GetPrivateProfileStringA returns an empty string for it
// and not the default.
std::optional<std::string> Lookup(std::string_view section, std::string_view key, const std::string& path) {
  bool exists = false;
  const std::optional<std::string> data = ReadAll(path, &exists);
  if (!data) return std::nullopt;
  const std::vector<Line> lines = SplitLines(*data);
  const std::optional<size_t> header = FindSection(lines, Trim(section));
  if (!header) return std::nullopt;
  for (size_t i = *header + 1; i < lines.size() && !SectionName(lines[i].text); ++i) {
    if (const auto kv = SplitKey(lines[i].text); kv && SameName(kv->key, Trim(key))) return std::string(kv->value);
  }
  return std::nullopt;
}

bool BreaksLayout(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

int32_t LeadingDecimal(std::string_view text, int32_t def) {
  text = Trim(text);
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return def;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping after each digit keeps the next multiplication within 64 bits. The cap is
    // 2147483648, one above INT32_MAX, so that -2147483648 still comes out exactly; "99999999999"
    // ends as 2147483647.
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;  // clamped below
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

int32_t GetPrivateProfileIntA(std::string_view section, std::string_view key, int32_t def, const std::string& path) {
  const std::optional<std::string> value = Lookup(section, key, path);
  return value ? LeadingDecimal(*value, def) : def;
}

std::string GetPrivateProfileStringA(std::string_view section, std::string_view key, std::string_view def,
                                     const std::string& path) {
  const std::optional<std::string> value = Lookup(section, key, path);
  return value ? *value : std::string(def);
}

bool WritePrivateProfileStringA(std::string_view section, std::string_view key, std::string_view value,
                                const std::string& path) {
  section = Trim(section);
  key = Trim(key);
  // A line break would split the entry at the next read, a ']' would end the section name early
  // and a '=' the key. A value may hold '=', since SplitKey cuts at the first one.
  if (section.empty() || key.empty() || BreaksLayout(section) || BreaksLayout(key) || BreaksLayout(value) ||
      section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos) {
    return false;
  }
  bool exists = false;
  const std::optional<std::string> data = ReadAll(path, &exists);
  // An unreadable file ends the write here; going on would replace its contents with this one
  // entry.
  if (!data) return false;
  // A file the user made read-only stays as it is, although the folder would allow a rename.
  if (exists && ::access(path.c_str(), W_OK) != 0) return false;

  std::vector<Line> lines = SplitLines(*data);
  // Added lines take the first line ending found in the file; a file without one gets "\n".
  std::string eol = "\n";
  for (const Line& l : lines) {
    if (!l.eol.empty()) {
      eol = l.eol;
      break;
    }
  }
  auto newLine = [&](std::string text) { return Line{std::move(text), eol}; };

  if (const std::optional<size_t> header = FindSection(lines, section)) {
    // Starting at the header puts the first key of an empty section directly below it. With the
    // lines "[a]", "x=1", "" and "[b]", last ends at 1, so a new key goes in at index 2 and the
    // blank line still parts the sections.
    size_t last = *header;  // the last line of the section that is not blank
    std::optional<size_t> found;
    for (size_t i = *header + 1; i < lines.size() && !SectionName(lines[i].text); ++i) {
      if (!Trim(lines[i].text).empty()) last = i;
      if (const auto kv = SplitKey(lines[i].text); kv && !found && SameName(kv->key, key)) found = i;
    }
    if (found) {
      // Copied before the assignment, because the view from SplitKey points into the very text
      // being replaced. The file's spelling of the key stays, while blanks around '=' go: "Vol =
      // 3" becomes "Vol=5".
      const std::string ownKey(SplitKey(lines[*found].text)->key);
      lines[*found].text = ownKey + "=" + std::string(value);
    } else {
      if (lines[last].eol.empty()) lines[last].eol = eol;
      lines.insert(lines.begin() + std::ptrdiff_t(last + 1), newLine(std::string(key) + "=" + std::string(value)));
    }
  } else {
    // A last line without an ending would otherwise run into the new header.
    if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = eol;
    std::string sectionLine(1, '[');  // appended, not "[" + ...: GCC 12 warns falsely on that at -O2
    sectionLine.append(section).push_back(']');
    lines.push_back(newLine(sectionLine));
    lines.push_back(newLine(std::string(key) + "=" + std::string(value)));
  }

  std::string out;
  out.reserve(data->size() + key.size() + value.size() + section.size() + 8);
  for (const Line& l : lines) out += l.text + l.eol;
  return files::WriteFileSafely(path, out) == 0;
}

namespace testing {
void SetBeforeRename(std::function<bool()> hook) { files::testing::SetBeforeRename(std::move(hook)); }
}  // namespace testing

}  // namespace quimbo::profile
