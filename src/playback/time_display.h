// The time display in the display strip: four digits (minutes and seconds of the current item's
// position) and the item's name above them (its tag title, else its file name; the detached
// item's while the list changed under a sound; "cannot play NAME" for kCannotPlayPasses passes
// after a file failed to open). A name longer than the strip scrolls. Beside the digits it tells
// playing from paused (nothing while stopped), when the skin has those labels. Drawn at the end
// of the status panel on each tick while no picture covers the strip.
//
// Threading: UI thread only.
#pragma once

#include <QString>

#include "face/drawing_pass.h"
#include "playback/player_ports.h"

namespace quimbo {

class TimeDisplay {
 public:
  explicit TimeDisplay(const PlayerContext& context) : c_(context) {}

  void DrawTimeDisplay(const DrawingPass& pass);
  // What the player is doing: kPlaying, kPaused or kStopped (also for nothing open).
  PlayState HeardState() const;

  // currentIndex at the last title draw, and the text the strip showed.
  int lastTitleIndex = 0;
  QString lastTitle;
  // How far a title longer than the strip has scrolled (pixels); 0 when the title changes.
  int titleScroll = 0;
  static constexpr int kTitleScrollStep = 2;  // pixels per timer pass
  static constexpr int kTitleGap = 30;
  // Set when a file is opened: the next draw restores the title strip and the playlist's text
  // area from the skin once.
  bool displayRefresh = false;

 private:
  void DrawPlayState(const DrawingPass& pass);

  PlayerContext c_;
};

}  // namespace quimbo
