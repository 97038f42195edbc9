/*
 * Translates keys and wheel turns into FaceInput values without acting on them. An input that asks
 * for nothing comes back as a default FaceInput, of kind kNone.
 */
#include "face/face_input.h"

namespace quimbo {

namespace {
constexpr int kNotch = 120;

FaceInput Command(uint32_t id) { return {FaceInputKind::kCommand, int(id)}; }
}  // namespace

FaceInput KeyInput(int key, Qt::KeyboardModifiers modifiers) {
  // Shift is dropped along with the keypad flag, so Shift+Z still means Z and Ctrl+Shift+O still
  // opens.
  const Qt::KeyboardModifiers other = modifiers & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (other == Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_O: return Command(ID_BTN_OPEN);
      case Qt::Key_Q: return Command(ID_BTN_POWER);
      default: return {};
    }
  }
  if (other != Qt::NoModifier) return {};
  switch (key) {
    case Qt::Key_Z: return Command(ID_BTN_PREV);
    case Qt::Key_X: return Command(ID_BTN_PLAY);
    case Qt::Key_C: return Command(ID_BTN_PAUSE);
    case Qt::Key_V: return Command(ID_BTN_STOP);
    case Qt::Key_B: return Command(ID_BTN_NEXT);
    case Qt::Key_Space: return {FaceInputKind::kPlayPause, 0};
    case Qt::Key_Left: return Command(ID_BTN_BACKWARD);
    case Qt::Key_Right: return Command(ID_BTN_FORWARD);
    case Qt::Key_Up: return {FaceInputKind::kVolumeStep, 1};
    case Qt::Key_Down: return {FaceInputKind::kVolumeStep, -1};
    case Qt::Key_Delete: return Command(ID_BTN_PL_REMOVE);
    default: return {};
  }
}

FaceInput WheelInput(const std::array<HotZone, kHotZoneCount>& zones, int x, int y, int steps) {
  if (steps == 0) return {};
  for (size_t i = 0; i < zones.size(); ++i) {
    if (!zones[i].Contains(x, y)) continue;
    switch (HotZoneIndex(i)) {
      case kZoneVolume: return {FaceInputKind::kVolumeStep, steps};
      case kZoneKey: return {FaceInputKind::kKeyStep, steps};
      case kZoneScrollbar:
      // A turn away from the user is positive but moves up the list, hence the sign change: 2
      // notches away give -2 rows.
      case kZonePlaylistRows: return {FaceInputKind::kScrollRows, -steps};
      // A command carries no direction, so the sign picks the button and the size becomes the
      // repeat count: -3 notches run ID_BTN_BACKWARD 3 times.
      case kZoneSeek: return {FaceInputKind::kCommand, int(steps > 0 ? ID_BTN_FORWARD : ID_BTN_BACKWARD), steps > 0 ? steps : -steps};
    }
  }
  return {};
}

// Three deltas of 50 return 0, 0 and 1, leaving 30 for the next call; a single -150 returns -1 and
// leaves -30.
int WheelNotches::Add(int angleDelta) {
  remainder_ += angleDelta;
  const int notches = remainder_ / kNotch;  // toward zero, so the sign of the remainder stays
  remainder_ -= notches * kNotch;
  return notches;
}

}  // namespace quimbo
