// Reading a file whole without trusting what the name points at: a list, the settings, a language
// bundle or a cue sheet may be a FIFO (whose open would wait for a writer for ever), a device
// (/dev/zero never ends) or simply huge. The file is opened without blocking, must be a regular
// file, and must not be larger than the caller's limit; it is read only then.
//
// Threading: any thread.
#pragma once

#include <cstddef>
#include <string>

namespace quimbo::files {

// Not an errno: the name is a FIFO, a device, a socket or a folder, so it was not read.
inline constexpr int kNotRegularFile = -1;

// 0 and the whole file in bytes; else an errno (ENOENT for a missing file, EFBIG for one larger
// than limit) or kNotRegularFile. After a read error, what was read before it is in bytes; after
// a refusal bytes is empty.
int ReadRegularFile(const std::string& path, size_t limit, std::string& bytes);

// A short text for a failure of ReadRegularFile: errno's text, or ours for kNotRegularFile.
std::string ReadErrorText(int error);

}  // namespace quimbo::files
