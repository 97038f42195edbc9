// Files named on the command line (`quimbo FILE...`, or a desktop's "open with"): each readable
// file that measures a length joins the playlist, in the order given. The names are taken as a
// drop takes them (playlist/dropped_names.h): a folder gives the files in it, a .pla file the
// entries it lists. Names are bytes as the system passed them; nothing is decoded, so a name
// that is not valid UTF-8 plays.
//
// Threading: UI thread only.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "playlist/playlist.h"

namespace quimbo {

// Appends the files among `arguments` and answers how many joined. A name that is not a
// readable file, or whose length `measure` gives as 0, an empty folder and a list that cannot be
// read are skipped with one line on `err`. A list's entries join where the list was named: the
// command line's names together make the list (a drop of a list replaces it, as Load does).
// Relative names are made absolute, so the items stay valid whatever the working folder.
// `tags` gives the tags of what `measure` measured last (none: no tags).
int AppendCommandLineFiles(const std::vector<std::string>& arguments,
                           const std::function<double(const std::string&)>& measure, Playlist& playlist,
                           std::FILE* err, const std::function<ItemTags()>& tags = {});

}  // namespace quimbo
