// Reading the face's pixels in whole-program tests.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace quimbo {

// Pixels of a playlist row's text in the red the panel gives the item being played, on the
// window's surface.
inline int PlayingRowPixels(const QImage& surface, int row) {
  const QImage cells = surface.copy(QRect(14, 165 + 12 * row, 122, 12));
  int n = 0;
  for (int y = 0; y < cells.height(); ++y) {
    for (int x = 0; x < cells.width(); ++x) {
      const QColor c = cells.pixelColor(x, y);
      n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
    }
  }
  return n;
}

}  // namespace quimbo
