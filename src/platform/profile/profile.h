// Profile files in the old INI layout: "[section]" lines, then "key=value" lines. Section and key
// names are matched without regard to ASCII case and with surrounding blanks ignored; lines
// starting with ';' or '#' are comments. A write changes or adds one line and keeps every other
// byte of the file as it was (comments, unknown keys, blank lines, LF or CRLF endings).
//
// Paths and values are byte strings: nothing is cut and no encoding is assumed. All calls are
// synchronous; the caller serialises access to one file (the settings are touched from the UI
// thread only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quimbo::profile {

// A profile file is read whole at every call; one that is not a regular file (a FIFO, a device)
// or is larger than this reads as unreadable: reads give their defaults and writes fail.
inline constexpr size_t kMaxFileBytes = size_t(8) << 20;

// The value's leading signed decimal number ("-15abc" gives -15, "+7" gives 7); def when the key
// is missing or the value does not start with a number. A number beyond the 32-bit range is
// clamped to it.
int32_t GetPrivateProfileIntA(std::string_view section, std::string_view key, int32_t def, const std::string& path);

// The value with its surrounding blanks removed; def when the file, section or key is missing.
std::string GetPrivateProfileStringA(std::string_view section, std::string_view key, std::string_view def,
                                     const std::string& path);

// Replaces the key's value or adds the key (at the end of its section, or in a new section at the
// end of the file, creating the file). The file is replaced by a rename, so readers see the old
// or the new file whole. False when nothing was written: the folder or file cannot be written,
// or a name or value would break the layout (a line break, or '=' or ']' in a name).
// Makes the folders above the profile file that are missing (mkdir -p, private to the user as
// configuration folders are), so a first save finds its folder. False when they cannot be made.
// The writer below makes none itself: it fails for a missing folder.
bool MakeProfileFolder(const std::string& path);

bool WritePrivateProfileStringA(std::string_view section, std::string_view key, std::string_view value,
                                const std::string& path);

// The rule of integer reads, on its own.
int32_t LeadingDecimal(std::string_view text, int32_t def);

namespace testing {
// Called after the new contents are flushed to the temporary file and before the rename; a
// false answer abandons the write as an interruption would (the temporary file is removed).
void SetBeforeRename(std::function<bool()> hook);
}  // namespace testing

}  // namespace quimbo::profile
