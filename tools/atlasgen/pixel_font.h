// Two hand-made bitmap fonts for the atlas: a 5 × 7 face for display labels and a 3 × 5 face
// for the small printed legends on the panel. Anti-aliased outline fonts smear at these sizes;
// square pixels stay legible at 1:1.
#pragma once

#include <QColor>
#include <QPainter>
#include <QString>

namespace atlasgen {

enum class PixelFace { Display5x7, Legend3x5 };

// Width in pixels of `text` (proportional: each glyph's own width plus one column of spacing).
int PixelTextWidth(PixelFace face, const QString& text);
int PixelTextHeight(PixelFace face);

// Draws `text` with its top-left corner at (x, y), one painter pixel per font pixel.
void DrawPixelText(QPainter& p, PixelFace face, int x, int y, const QString& text, const QColor& ink);

}  // namespace atlasgen
