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
  switch (HitTestZones(zones_, x, y)) {
    case kZoneSeek: ops_.SeekZoneClick(x, y); return true;
    case kZoneVolume: ops_.VolumeZoneClick(x, y); return true;
    case kZoneKey:
      if (mixerReady_) ops_.KeyZoneClick(x, y);
      return true;
    case kZoneScrollbar: ops_.ScrollbarZoneClick(x, y); return true;
    case kZonePlaylistRows: ops_.PlaylistZoneClick(x, y); return true;
    default: return false;
  }
}

void PointerRouter::Move(int x, int y) {
  switch (dragMode_) {
    case kDragSeek: ops_.SeekDrag(x, y); break;
    case kDragVolume: ops_.VolumeDragMove(x, y); break;
    case kDragKey: ops_.KeyDragMove(x, y); break;
    case kDragScrollbar: ops_.ScrollbarDragMove(x, y); break;
    default: break;
  }
}

void PointerRouter::Release(int x, int y) {
  if (dragMode_ == kDragSeek) ops_.SeekRelease(x, y);
  dragMode_ = kDragNone;
}

void PointerRouter::DoubleClick(int x, int y) { ops_.PlaylistZoneDoubleClick(x, y); }

}  // namespace quimbo
