// What an item's path opens: a media file whole, or a cue sheet's track as its range of the
// album's file under the sheet's names (read afresh from the sheet). The player and the
// measuring worker open items the same way through it.
//
// Threading: any thread (the sheet's parse takes turns, see playlist/album_cue.h).
#pragma once

#include <optional>
#include <string>

#include "platform/media/media_range.h"
#include "platform/media/media_tags.h"

namespace quimbo {

struct OpenTarget {
  std::string file;
  media::MediaRange range;               // all of the file when not a track
  std::optional<media::MediaTags> tags;  // a track's names from its sheet; none: the file's own
};

// A track whose sheet cannot be read says why with one line on stderr and opens its path as is
// (which then fails as a file that cannot be played).
OpenTarget OpenTargetOf(const std::string& path);

}  // namespace quimbo
