// UTF-8 read and written, for text from outside: list files, CD-Text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quimbo::text {

// Appends `c` (at most U+10FFFF; callers give only code points they have checked) as UTF-8.
void AppendUtf8(char32_t c, std::string& out);
// True when `s` is valid UTF-8 (shortest forms, no surrogates, at most U+10FFFF); its code
// points are then appended to `out` when given.
bool DecodeUtf8(std::string_view s, std::vector<char32_t>* out);
bool IsValidUtf8(std::string_view s);

}  // namespace quimbo::text
