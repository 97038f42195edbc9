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
  auto thumb = [this](bool onThumb, int32_t mode) {
    if (onThumb) dragMode = mode;
    return true;
  };
  switch (HitTestZones(zones_, x, y)) {
    case kZoneSeek: return thumb(ops_.SeekZoneClick(x, y), kDragSeek);
    case kZoneVolume: return thumb(ops_.VolumeZoneClick(x, y), kDragVolume);
    case kZoneKey: return thumb(mixerReady_ && ops_.KeyZoneClick(x, y), kDragKey);
    case kZoneScrollbar: return thumb(ops_.ScrollbarZoneClick(x, y), kDragScrollbar);
    case kZonePlaylistRows: ops_.PlaylistZoneClick(x, y); return true;
    default: return false;
  }
}

void PointerRouter::Move(int x, int y) {
  switch (dragMode) {
    case kDragSeek: ops_.SeekDrag(x, y); break;
    case kDragVolume: ops_.VolumeDragMove(x, y); break;
    case kDragKey: ops_.KeyDragMove(x, y); break;
    case kDragScrollbar: ops_.ScrollbarDragMove(x, y); break;
    default: break;
  }
}

void PointerRouter::Release(int x, int y) {
  if (dragMode == kDragSeek) ops_.SeekRelease(x, y);
  dragMode = kDragNone;
}

void PointerRouter::DoubleClick(int x, int y) { ops_.PlaylistZoneDoubleClick(x, y); }

}  // namespace quimbo
