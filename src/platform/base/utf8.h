// UTF-8 written from code points, for text read in other encodings (list files, CD-Text).
#pragma once

#include <string>

namespace quimbo::text {

// Appends `c` (at most U+10FFFF; callers give only code points they have checked) as UTF-8.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace quimbo::text
