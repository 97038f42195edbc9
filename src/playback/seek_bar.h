// The seek bar below the display: the painter of the timer pass (the strip and a turning note as
// its thumb) and the seek zone's pointer operations (a press jumps, a drag of the thumb scrubs).
// A media file's position comes from the media player, a CD track's from the player's CD device.
//
// Threading: UI thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "face/drawing_pass.h"
#include "playback/player_ports.h"

namespace quimbo {

class SeekBar {
 public:
  // `dragMode` is the pointer router's: kSeek while the seek thumb is dragged.
  SeekBar(const PlayerContext& context, const DragMode& dragMode) : c_(context), dragMode_(dragMode) {}

  // Painter of the timer pass.
  void DrawSeekBar(const DrawingPass& pass);

  // Zone operations. SeekZoneClick answers whether the press lies on the thumb (a drag begins).
  bool SeekZoneClick(const DrawingPass& pass, int x, int y);
  void SeekDrag(const DrawingPass& pass, int x, int y);
  void SeekRelease(const DrawingPass& pass, int x, int y);

  // The current item's position and length in seconds (a CD track's in whole seconds).
  struct PositionLength {
    double position = 0.0;
    double length = 0.0;
  };
  PositionLength CurrentPositionLength();

  // The offset drawn at the last tick (none: no thumb), and the note's animation frames.
  std::optional<int> seekThumbOffset = 0;
  int noteFrame = 0;
  int dragNoteFrame = 0;
  PlayState dragStartPlayState = PlayState::kStopped;

 private:
  void SeekCdTo(int v);
  void DrawStrip(const DrawingPass& pass);

  PlayerContext c_;
  const DragMode& dragMode_;
};

}  // namespace quimbo
