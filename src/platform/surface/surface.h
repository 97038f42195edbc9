// The persistent pixel surface of one window. Painters copy atlas rectangles into it and write
// clipped text on it; the window's paint event only presents it. Every change is recorded as a
// dirty region, so the window presents just what a pass touched.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

namespace quimbo {

class Surface {
 public:
  explicit Surface(QSize size, QColor fill = Qt::black);

  const QImage& Image() const { return image_; }
  QSize Size() const { return image_.size(); }

  // Plain opaque copy of srcRect of src to dst. The copy is clipped to both images, so a
  // rectangle that leaves either one copies only the pixels they share.
  void Blit(const QImage& src, QRect srcRect, QPoint dst);

  // Text with its cell's top-left corner at topLeft, drawn only inside clip. With a background
  // colour the text cells are filled first (opaque text); without, only the glyphs are drawn.
  void TextOut(const QFont& font, QColor color, QRect clip, QPoint topLeft, const QString& text,
               const QColor* background = nullptr);

  // Fills `r` (clipped to the surface) with one colour: the picked row's highlight.
  void Fill(QRect r, QColor color);

  // The region changed since the last call, and forgets it.
  QRegion TakeDirty();

 private:
  QImage image_;
  QRegion dirty_;
};

}  // namespace quimbo
