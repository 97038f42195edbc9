// Reading a list file (.pla, another player's list or an album cue sheet) as its entries, with
// the lists it names read in their place, as a drop of each would be. Lists of other players
// name lists too (an M3U of albums' cue sheets); a list that names itself, or lists that name
// each other, must not read without end: a list read once in a load is not read again there,
// and lists nest at most kListNestingDepth deep. Each gives one line in `skipped`.
//
// Threading: no shared state (cue sheets take turns, album_cue.h).
#pragma once

#include <string>

#include "playlist/list_formats.h"

namespace quimbo {

// The list named by a load counts as the first level.
inline constexpr int kListNestingDepth = 8;

// A regular file, a CD track (the drive's to answer), or a track of a cue sheet that is one.
bool NamesAFile(const std::string& path);

// The entries of the list `path` in order, nested lists read in their place. Entries of another
// player's list or a cue sheet that name no regular file are skipped with a line (a .pla's are
// left to the measuring, as before). `error`: 0, or the errno of reading `path` itself (what was
// read before it is kept); a nested list that cannot be read is one line in `skipped`.
ListEntries ReadListExpanded(const std::string& path, int& error);

}  // namespace quimbo
