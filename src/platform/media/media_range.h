// The part of a file an open plays: a track of an album cue sheet is one range of the album's
// file. Position, Duration and seeking are then relative to the range's start, and its end ends
// the play as a file's end does.
#pragma once

namespace quimbo::media {

struct MediaRange {
  double start = 0;  // seconds into the file
  double end = 0;    // seconds into the file; 0: the file's end

  bool operator==(const MediaRange&) const = default;
};

}  // namespace quimbo::media
