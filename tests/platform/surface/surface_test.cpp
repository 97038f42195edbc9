/*
 * Checks drawing on a Surface by reading its pixels back and by the dirty region that each call
 * leaves. For Blit, Source paints a test image and Expected works out the result with a plain
 * loop, which the surface must match exactly. For text, the pixels outside the clip must stay
 * black.
 */
#include "platform/surface/surface.h"

#include <gtest/gtest.h>

namespace quimbo {
namespace {

QImage Source(QImage::Format format) {
  QImage image(40, 30, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    // The largest values are 39 * 5 = 195 and 29 * 7 = 203, so nothing wraps at 256 and no two
    // pixels share a colour. A copy that is off by one pixel therefore shows.
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 5, y * 7, 100));
  }
  return image.convertToFormat(format);
}

// What a clipped copy must give, pixel by pixel.
QImage Expected(const QImage& before, const QImage& src, QRect srcRect, QPoint dst) {
  QImage out = before.copy();
  // The colours are read back from the converted image, since Indexed8 may have changed them.
  const QImage rgb = src.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < srcRect.height(); ++y) {
    for (int x = 0; x < srcRect.width(); ++x) {
      const QPoint from = srcRect.topLeft() + QPoint(x, y), to = dst + QPoint(x, y);
      // For source (-5, -5, 20, 20) drawn at (10, 10), source pixel (0, 0) lands at (15, 15), and
      // 15 by 15 pixels are copied.
      if (rgb.rect().contains(from) && out.rect().contains(to)) out.setPixel(to, rgb.pixel(from));
    }
  }
  return out;
}

TEST(Surface, BlitIsAnOpaqueCopyClippedToBothImages) {
  struct Case {
    QRect src;
    QPoint dst;
  };
  const Case cases[] = {
      {{0, 0, 40, 30}, {5, 5}},     // whole source inside
      {{10, 5, 8, 6}, {0, 0}},      // a part
      {{-5, -5, 20, 20}, {10, 10}}, // source rectangle leaves the source at the top left
      {{30, 20, 30, 30}, {0, 0}},   // ... and at the bottom right
      {{0, 0, 40, 30}, {40, 25}},   // destination leaves the surface
      {{0, 0, 40, 30}, {-30, -20}},
      {{0, 0, 0, 10}, {1, 1}},      // empty
      {{100, 100, 5, 5}, {0, 0}},   // nothing in common
  };
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_Indexed8}) {
    const QImage src = Source(format);
    for (const Case& c : cases) {
      Surface surface(QSize(50, 35));
      const QImage before = surface.Image().copy();
      surface.Blit(src, c.src, c.dst);
      EXPECT_EQ(surface.Image(), Expected(before, src, c.src, c.dst))
          << format << " src " << c.src.x() << "," << c.src.y() << " dst " << c.dst.x() << "," << c.dst.y();
      const QRegion dirty = surface.TakeDirty();
      EXPECT_TRUE(QRegion(surface.Image().rect()).contains(dirty.boundingRect()) || dirty.isEmpty());
      // Taking the region also resets it.
      EXPECT_TRUE(surface.TakeDirty().isEmpty());
    }
  }
}

TEST(Surface, TextStaysInsideItsClip) {
  Surface surface(QSize(120, 40));
  QFont font;
  font.setPixelSize(14);
  const QRect clip(10, 10, 25, 8);
  surface.TextOut(font, Qt::white, clip, QPoint(5, 5), QStringLiteral("MMMMMMMMMM"));
  int lit = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) {
      const bool on = surface.Image().pixel(x, y) != qRgb(0, 0, 0);
      if (on) ++lit;
      if (!clip.contains(x, y)) {
        ASSERT_FALSE(on) << x << "," << y;
      }
    }
  }
  // Without this check, a TextOut that draws nothing would pass.
  EXPECT_GT(lit, 0);
  EXPECT_EQ(surface.TakeDirty(), QRegion(clip));
}

}  // namespace
}  // namespace quimbo
