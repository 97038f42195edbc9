// The list kept between runs: its items, the current one and where it was, in
// $XDG_STATE_HOME/quimbo/list (~/.local/state/quimbo/list when that is unset, empty or not an
// absolute path). A header of text lines, a blank line, then the items as a .pla holds them, so
// any name's bytes survive. Written through the safe writer, read through the bounded reader.
//
// Threading: no shared state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quimbo {

struct KeptList {
  std::vector<std::string> paths;
  int current = -1;       // the index into paths of the current item; -1: none
  double position = 0.0;  // seconds into the current item
};

// The file's place (bytes).
std::string KeptListPath();

std::string SerializeKeptList(const KeptList& kept);
// False for bytes that are no kept list (another header, no blank line); `kept` is then empty.
bool ParseKeptList(std::string_view bytes, KeptList& kept);

// Writes the file, making its folders (private to the user). 0 or an errno.
int WriteKeptList(const KeptList& kept);
// Reads the file: false when there is none or it cannot be read (said on the log, except a
// missing file).
bool ReadKeptList(KeptList& kept);

}  // namespace quimbo
