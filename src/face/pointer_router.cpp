/*
 * Sends pointer events to the zone operations. A press picks the zone and may set dragMode; later
 * moves follow dragMode alone, so a drag goes on when the pointer leaves its zone.
 */
#include "face/pointer_router.h"

#include <cstddef>

namespace quimbo {

int HitTestZones(const std::array<HotZone, kHotZoneCount>& zones, int x, int y) {
  for (int i = 0; i < kHotZoneCount; ++i) {
    if (zones[std::size_t(i)].Contains(x, y)) return i;
  }
  return -1;
}

bool PointerRouter::Press(int x, int y) {
  // A press off the thumb leaves any drag that a release outside the view left going.
  auto thumb = [this](bool onThumb, DragMode mode) {
    if (onThumb) dragMode = mode;
    return true;
  };
  switch (HitTestZones(zones_, x, y)) {
    case kZoneSeek: return thumb(ops_.SeekZoneClick(x, y), DragMode::kSeek);
    case kZoneVolume: return thumb(ops_.VolumeZoneClick(x, y), DragMode::kVolume);
    // Without a mixer KeyZoneClick is not called and no drag begins, but the press still counts as
    // taken, so it does not move the window.
    case kZoneKey: return thumb(mixerReady_ && ops_.KeyZoneClick(x, y), DragMode::kKey);
    case kZoneScrollbar: return thumb(ops_.ScrollbarZoneClick(x, y), DragMode::kScrollbar);
    case kZonePlaylistRows: ops_.PlaylistZoneClick(x, y); return true;
    default: return false;
  }
}

void PointerRouter::Move(int x, int y) {
  switch (dragMode) {
    case DragMode::kSeek: ops_.SeekDrag(x, y); break;
    case DragMode::kVolume: ops_.VolumeDragMove(x, y); break;
    case DragMode::kKey: ops_.KeyDragMove(x, y); break;
    case DragMode::kScrollbar: ops_.ScrollbarDragMove(x, y); break;
    default: break;
  }
}

void PointerRouter::Release(int x, int y) {
  // SeekRelease runs while dragMode is still kSeek; clearing the mode first would make this test
  // fail.
  if (dragMode == DragMode::kSeek) ops_.SeekRelease(x, y);
  dragMode = DragMode::kNone;
}

// No zone test happens here, so the operation receives points from anywhere on the face.
void PointerRouter::DoubleClick(int x, int y) { ops_.PlaylistZoneDoubleClick(x, y); }

}  // namespace quimbo
