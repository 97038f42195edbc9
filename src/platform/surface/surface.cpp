/*
 * Keeps a 32-bit image and the region of it that has changed. Each drawing call limits itself to
 * the image, draws, and adds the area to that region, which TakeDirty hands over and clears. A
 * call left with no area returns early and marks nothing.
 */
#include "platform/surface/surface.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstring>

namespace quimbo {

Surface::Surface(QSize size, QColor fill) : image_(size, QImage::Format_RGB32) {
  image_.fill(fill);
}

void Surface::Blit(const QImage& src, QRect srcRect, QPoint dst) {
  if (src.isNull()) return;
  // Clip to the source, moving the destination with the source's origin.
  QRect s = srcRect.intersected(src.rect());
  if (s.isEmpty()) return;
  // A srcRect starting at x = -5 with dst x = 10 is clipped to start at 0, so the copy lands at x
  // = 15.
  QPoint d = dst + (s.topLeft() - srcRect.topLeft());
  // Then clip to this surface.
  QRect target = QRect(d, s.size()).intersected(image_.rect());
  if (target.isEmpty()) return;
  s = QRect(s.topLeft() + (target.topLeft() - d), target.size());

  if (src.format() == QImage::Format_RGB32) {
    const qsizetype bytes = qsizetype(target.width()) * 4;
    for (int row = 0; row < target.height(); ++row) {
      const uchar* from = src.constScanLine(s.y() + row) + qsizetype(s.x()) * 4;
      uchar* to = image_.scanLine(target.y() + row) + qsizetype(target.x()) * 4;
      std::memcpy(to, from, size_t(bytes));
    }
  } else {
    QPainter p(&image_);
    // Source mode replaces the pixels; the default would blend a translucent source.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(target.topLeft(), src, s);
  }
  dirty_ += target;
}

void Surface::TextOut(const QFont& font, QColor color, QRect clip, QPoint topLeft, const QString& text,
                      const QColor* background) {
  QRect area = clip.intersected(image_.rect());
  if (area.isEmpty() || text.isEmpty()) return;
  QPainter p(&image_);
  p.setClipRect(area);
  p.setFont(font);
  QFontMetrics metrics(font);
  if (background) {
    p.fillRect(QRect(topLeft, QSize(metrics.horizontalAdvance(text), metrics.height())), *background);
  }
  p.setPen(color);
  // drawText takes the baseline, hence the ascent.
  p.drawText(QPoint(topLeft.x(), topLeft.y() + metrics.ascent()), text);
  // Marks the whole clipped area, even where the text is shorter.
  dirty_ += area;
}

void Surface::Fill(QRect r, QColor color) {
  const QRect area = r.intersected(image_.rect());
  if (area.isEmpty()) return;
  QPainter p(&image_);
  p.fillRect(area, color);
  dirty_ += area;
}

QRegion Surface::TakeDirty() {
  QRegion r = dirty_;
  dirty_ = QRegion();
  return r;
}

}  // namespace quimbo
