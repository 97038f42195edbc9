// Where the main window starts: a saved position off the primary screen falls back to a third of
// the screen, each axis on its own. A value equal to the screen's size stays.
#pragma once

#include <cstdint>

#include "platform/profile/settings_section.h"

namespace quimbo {

struct Position {
  int32_t x, y;
  bool operator==(const Position&) const = default;
};

// The Position_X and Position_Y keys. The frame's own position is written, the one start-up
// placed, so the window does not creep from run to run.
inline Position ReadPosition(const SettingsSection& settings) {
  return {settings.ReadInt("Position_X", 150), settings.ReadInt("Position_Y", 150)};
}
inline void WritePosition(SettingsSection& settings, Position p) {
  settings.WriteInt("Position_X", p.x);
  settings.WriteInt("Position_Y", p.y);
}

constexpr Position ClampPosition(Position p, int32_t screenWidth, int32_t screenHeight) {
  if (p.x > screenWidth || p.x < 0) p.x = screenWidth / 3;
  if (p.y > screenHeight || p.y < 0) p.y = screenHeight / 3;
  return p;
}

}  // namespace quimbo
