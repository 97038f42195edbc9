/*
 * Turns UTF-8 bytes into code points and back. Decoding is strict: the lead byte fixes the length
 * and a range check follows once the bits are joined, whereas encoding trusts its caller and
 * checks nothing.
 */
#include "platform/base/utf8.h"

namespace quimbo::text {

// The code points of `s` when it is valid UTF-8 (shortest forms, no surrogates, at most
// U+10FFFF); false otherwise.
bool DecodeUtf8(std::string_view s, std::vector<char32_t>* out) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t c = 0;
    if (b < 0x80) {
      c = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, c = b & 0x07;
    } else {
      // Stray continuation bytes, C0 and C1 (which could only start overlong forms) and leads
      // above F4 end here.
      return false;
    }
    if (i + static_cast<size_t>(extra) >= s.size() && extra > 0) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto n = static_cast<unsigned char>(s[i + k]);
      if ((n & 0xC0) != 0x80) return false;
      c = c << 6 | (n & 0x3F);
    }
    // Shortest form and range show only in the joined value: E0 80 80 gives 0, below 0x800, and ED
    // A0 80 gives the surrogate D800.
    if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    // Points go out as they are found, so those before a bad sequence stay in `out`.
    if (out) out->push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

bool IsValidUtf8(std::string_view s) { return DecodeUtf8(s, nullptr); }

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Shift binds tighter than or: E9 becomes C3 A9.
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace quimbo::text
