// Pointer routing on the bare face: presses are tested against the five hot zones in index order
// and handed to the zone's operation; moves go to the drag operation of the current dragMode; a
// release ends every drag. A press that no zone takes belongs to the window move. Plain logic,
// no Qt: the view feeds it the points of its own pointer events.
#pragma once

#include <array>
#include <cstdint>

#include "face/layout.h"
#include "face/states.h"

namespace quimbo {

// The operations of the zones' owners, with the pointer position in view pixels. A zone click
// answers whether the press lies on the zone's thumb: then that thumb's drag begins.
class ZoneOperations {
 public:
  virtual ~ZoneOperations() = default;
  virtual bool SeekZoneClick(int x, int y) = 0;
  virtual bool VolumeZoneClick(int x, int y) = 0;
  virtual bool KeyZoneClick(int x, int y) = 0;
  virtual bool ScrollbarZoneClick(int x, int y) = 0;
  virtual void PlaylistZoneClick(int x, int y) = 0;
  virtual void PlaylistZoneDoubleClick(int x, int y) = 0;
  virtual void SeekDrag(int x, int y) = 0;
  virtual void SeekRelease(int x, int y) = 0;
  virtual void VolumeDragMove(int x, int y) = 0;
  virtual void KeyDragMove(int x, int y) = 0;
  virtual void ScrollbarDragMove(int x, int y) = 0;
};

// Index of the first zone holding (x, y), or -1.
int HitTestZones(const std::array<HotZone, kHotZoneCount>& zones, int x, int y);

class PointerRouter {
 public:
  PointerRouter(ZoneOperations& ops, const std::array<HotZone, kHotZoneCount>& zones, const bool& mixerReady)
      : ops_(ops), zones_(zones), mixerReady_(mixerReady) {}

  // True when a zone took the press (the key zone takes it even while it does nothing); false
  // when the press is on the bare face and moves the window.
  bool Press(int x, int y);
  void Move(int x, int y);
  void Release(int x, int y);
  void DoubleClick(int x, int y);

  // Which thumb is being dragged. Set by a press on a thumb, cleared by every release
  // the view receives; the painters read it to draw a held thumb.
  DragMode dragMode = DragMode::kNone;

 private:
  ZoneOperations& ops_;
  const std::array<HotZone, kHotZoneCount>& zones_;
  const bool& mixerReady_;
};

}  // namespace quimbo
