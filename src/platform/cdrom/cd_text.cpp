#include "platform/cdrom/cd_text.h"

#include <cstdint>
#include <vector>

#include "platform/base/utf8.h"

namespace quimbo::cdrom {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252's 0x80-0x9F; 0 where it assigns nothing.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};


std::vector<char32_t> DecodeCp1252(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (const char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 && b < 0xA0) {
      out.push_back(kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : kReplacement);
    } else {
      out.push_back(b);
    }
  }
  return out;
}

// Shown as a space: what would break the line, drive a terminal, reorder the text around it or
// hide in it.
bool Hidden(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x00AD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}


}  // namespace

std::string CleanCdText(std::string_view raw) {
  // Only as much as can be kept is looked at: a field many kilobytes long costs no more.
  const bool cut = raw.size() > kMaxCdTextBytes * 4;
  raw = raw.substr(0, kMaxCdTextBytes * 4);
  std::vector<char32_t> chars;
  if (!text::DecodeUtf8(raw, &chars)) {
    // Cut short above, valid UTF-8 may end in half a character: drop that half, not the charset.
    std::vector<char32_t> whole;
    bool utf8 = false;
    for (size_t drop = 1; cut && drop <= 3 && !utf8; ++drop) {
      whole.clear();
      utf8 = text::DecodeUtf8(raw.substr(0, raw.size() - drop), &whole);
    }
    chars = utf8 ? std::move(whole) : DecodeCp1252(raw);
  }
  std::string out;
  for (char32_t c : chars) {
    if (Hidden(c)) c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;  // none at the start, none doubled
    std::string one;
    text::AppendUtf8(c, one);
    if (out.size() + one.size() > kMaxCdTextBytes) break;
    out += one;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace quimbo::cdrom
