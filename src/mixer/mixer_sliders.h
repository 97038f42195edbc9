// The volume and key sliders over the mixer: their painters, their zones' pointer operations,
// the mute command, and finding and closing the mixer. Owned by the view, which calls the
// painters from the timer pass, the zone operations from the pointer router, DiscoverMixer at
// start-up and CloseMixer at tear-down. UI thread only.
#pragma once

#include "face/drawing_pass.h"

namespace quimbo {

class MixerSliders {
 public:
  // Start-up and tear-down. DiscoverMixer answers whether a mixer was found (mixerReady).
  bool DiscoverMixer();
  void CloseMixer();

  // Painters of the timer pass.
  void DrawKeyThumb(const DrawingPass& pass);
  void DrawVolumeThumb(const DrawingPass& pass);

  // Zone operations. The clicks answer whether the press lies on the thumb.
  bool VolumeZoneClick(const DrawingPass& pass, int x, int y);
  bool KeyZoneClick(const DrawingPass& pass, int x, int y);
  void VolumeDragMove(const DrawingPass& pass, int x, int y);
  void KeyDragMove(const DrawingPass& pass, int x, int y);

  // Command case.
  void ToggleMute();
};

}  // namespace quimbo
