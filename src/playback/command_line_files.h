// Files named on the command line (`quimbo FILE...`, or a desktop's "open with"): each readable
// file that measures a length joins the playlist, in the order given, through the loading path
// (playlist/item_loading.h), so they join as they are measured. The names are taken as a
// drop takes them (playlist/dropped_names.h): a folder gives the files in it, a .pla file the
// entries it lists. Names are bytes as the system passed them; nothing is decoded, so a name
// that is not valid UTF-8 plays.
//
// Threading: UI thread only.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "playlist/item_loading.h"

namespace quimbo {

// Hands the files among `arguments` to `loading` as one job with `hooks`. A name that is not a
// readable file, an empty folder and a list that cannot be read are skipped at once with one
// line on `err`, a file that measures no length with one line when it is measured. A list's
// entries join where the list was named: the command line's names together make the list (a
// drop of a list replaces it, as Load does). Relative names are made absolute, so the items
// stay valid whatever the working folder. False when no name was a readable file.
bool AppendCommandLineFiles(const std::vector<std::string>& arguments, ItemLoading& loading, std::FILE* err,
                            LoadHooks hooks = {});

}  // namespace quimbo
