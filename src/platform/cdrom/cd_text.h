// CD-Text made fit to show: a disc's titles and performers come from the disc or from an image's
// cue sheet, in whatever charset and length their maker chose, so each field is cleaned once
// where it is read and the layers above hold only safe text.
//
// Threading: no shared state.
#pragma once

#include <string>
#include <string_view>

namespace quimbo::cdrom {

// At most this many bytes of UTF-8 per field, so that "Performer – Title" stays within what a
// shown name holds.
constexpr size_t kMaxCdTextBytes = 180;

// `raw` as valid UTF-8: taken as UTF-8 when it is valid UTF-8, else as Windows-1252 (a superset
// of ISO-8859-1, what legacy cue sheets and discs are written in; its unassigned bytes become
// U+FFFD). Control characters (C0, DEL, C1) and the marks that reorder or hide text (bidi
// controls, zero-width and byte-order marks) become spaces; spaces at either end are dropped; the
// result is cut at a character boundary to kMaxCdTextBytes.
std::string CleanCdText(std::string_view raw);

}  // namespace quimbo::cdrom
