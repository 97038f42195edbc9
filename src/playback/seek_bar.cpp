#include "playback/seek_bar.h"

namespace quimbo {

void SeekBar::DrawSeekBar(const DrawingPass&) {}

bool SeekBar::SeekZoneClick(const DrawingPass&, int, int) { return false; }
void SeekBar::SeekDrag(const DrawingPass&, int, int) {}
void SeekBar::SeekRelease(const DrawingPass&, int, int) {}

}  // namespace quimbo
