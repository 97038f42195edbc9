// What the playlist's commands and panel ask of the player: start the current item, measure a
// path, show the picture of the source. The playback side answers it (the transport is the one
// place that starts an item), so this folder includes nothing of playback.
//
// Threading: UI thread only.
#pragma once

#include <string>

#include "playlist/item_loading.h"
#include "playlist/playlist.h"

namespace quimbo {

class ItemPlayer {
 public:
  virtual ~ItemPlayer() = default;
  // Starts the playlist's current item from its beginning, as a picked row does.
  virtual void StartCurrentItem() = 0;
  // The length of a path as the list keeps it: a CD track's MSF length from the player's CD
  // device, a media file's seconds from the measuring player; 0 when neither knows one.
  virtual double MeasureDuration(const std::string& path) = 0;
  // The tags the last MeasureDuration read with its open (a CD track's from the disc's CD-Text);
  // empty for a track or a file without them.
  virtual ItemTags MeasuredTags() { return {}; }
  // The way measured paths join the list (item_loading.h).
  virtual ItemLoading& Loading() = 0;
  // The picture window follows the current source: hidden for a CD track, shown for a file with
  // pictures.
  virtual void ShowSourcePicture() = 0;
  // The player holds a sound: a file or a CD track that plays or is paused.
  virtual bool HoldsSound() = 0;
  // The display strip (title and digits) shows: no picture covers it.
  virtual bool DisplayStripShown() const = 0;
};

}  // namespace quimbo
