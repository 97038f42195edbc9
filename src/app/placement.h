// Where the main window starts: a saved position off the primary screen falls back to a third of
// the screen, each axis on its own. A value equal to the screen's size stays.
#pragma once

#include <cstdint>

namespace quimbo {

struct Position {
  int32_t x, y;
  bool operator==(const Position&) const = default;
};

constexpr Position ClampPosition(Position p, int32_t screenWidth, int32_t screenHeight) {
  if (p.x > screenWidth || p.x < 0) p.x = screenWidth / 3;
  if (p.y > screenHeight || p.y < 0) p.y = screenHeight / 3;
  return p;
}

}  // namespace quimbo
