// Threading: any thread (see open_target.h).
#include "playback/open_target.h"

#include <cstdio>

#include "playlist/album_cue.h"

namespace quimbo {

OpenTarget OpenTargetOf(const std::string& path) {
  OpenTarget target{path, {}, std::nullopt};
  // An ordinary path leaves here with a default range and no tags.
  if (!IsCueTrackPath(path)) return target;
  std::string why;
  if (const std::optional<CueTrack> track = ResolveCueTrack(path, &why)) {
    target.file = track->file;
    target.range = {track->start, track->end};
    const std::string title = track->tags.title.empty() ? CueTrackName(*track) : track->tags.title;
    // The artist depends on the title: a track without a title is shown under CueTrackName alone,
    // and any artist the sheet gives is dropped.
    const std::string artist = track->tags.title.empty() ? std::string() : track->tags.artist;
    target.tags = media::MediaTags{title, artist, track->tags.album};
  } else if (!why.empty()) {
    // The target still holds the original path here, since its fields change only on success.
    std::fprintf(stderr, "quimbo: %s\n", why.c_str());
  }
  return target;
}

}  // namespace quimbo
