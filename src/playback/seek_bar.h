// The seek bar: its painter and the seek zone's pointer operations. Owned by the view, which
// calls the painter from the timer pass and the zone operations from the pointer router, each
// with the drawing pass of that moment. UI thread only.
#pragma once

#include "face/drawing_pass.h"

namespace quimbo {

class SeekBar {
 public:
  // Painter of the timer pass.
  void DrawSeekBar(const DrawingPass& pass);

  // Zone operations. SeekZoneClick answers whether the press lies on the thumb.
  bool SeekZoneClick(const DrawingPass& pass, int x, int y);
  void SeekDrag(const DrawingPass& pass, int x, int y);
  void SeekRelease(const DrawingPass& pass, int x, int y);
};

}  // namespace quimbo
