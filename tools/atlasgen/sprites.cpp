/*
 * Paints the small movable and changing pieces of a look straight onto the caller's QPainter:
 * knobs, the turning note, digits, the colon, the lamp, and the state, loop and shuffle signs.
 * Colours come from the Theme or from a colour passed in, shapes from constants in the code. The
 * functions share no state and don't call one another, so they can run in any order. Those that
 * change pen, brush, antialiasing, clip or transform do so between save and restore, leaving the
 * painter as they found it.
 */
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "paint_util.h"

namespace atlasgen {

using namespace quimbo;

// ---- sprites ------------------------------------------------------------------------------

void DrawKnob(QPainter& p, const QRect& r, const Theme& t, bool held, bool scroll) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // The half-pixel inset puts the centre of the 1-pixel outline on pixel centres, so the straight
  // edges stay sharp under antialiasing.
  const QRectF b = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient g(b.topLeft(), b.bottomLeft());
  g.setColorAt(0, held ? Shade(t.knobTop, 25) : t.knobTop);
  g.setColorAt(1, held ? Shade(t.knobBottom, 25) : t.knobBottom);
  p.setPen(QPen(t.knobEdge, 1.0));
  p.setBrush(g);
  p.drawRoundedRect(b, 1.5, 1.5);
  p.restore();
  const QColor mark = held ? t.lit : t.knobMark;
  // The mark offsets are fixed and centre only on a knob 10 pixels wide: 2 + 6 + 2 or 1 + 8 + 1.
  if (scroll) {
    for (int k = 0; k < 3; ++k) p.fillRect(QRect(r.left() + 2, r.top() + 3 + 2 * k, 6, 1), held ? mark : Alpha(t.knobEdge, 160));
  } else {
    p.fillRect(QRect(r.left() + 2, r.top() + 2, 6, 1), Alpha(QColor(255, 255, 255), 90));
    p.fillRect(QRect(r.left() + 1, r.top() + 4, 8, 2), mark);
    p.fillRect(QRect(r.left() + 2, r.top() + 7, 6, 1), Alpha(t.knobEdge, 110));
  }
}

// An eighth note turning about the vertical axis through its middle, frame f of 14: the width
// follows the cosine, the near edge grows with the sine (a little perspective) and the light
// moves across the head, so the frames of the first and second half of a turn differ.
void DrawNote(QPainter& p, const QRectF& cell, int frame, const Theme& t, bool held) {
  const double a = 2 * M_PI * frame / sprite::kNoteFrames;
  const double c = std::cos(a), s = std::sin(a);
  // The width never falls below 0.3, or the note would vanish edge-on; the sign is kept so that
  // the second quarter of the turn already shows it mirrored. Frame 3 has cosine 0.22 and gets
  // 0.3, frame 4 has -0.22 and gets -0.3.
  const double sx = (c < 0 ? -1 : 1) * std::max(std::abs(c), 0.3);
  QColor col = held ? t.noteHeld : t.note;
  col = Mix(Shade(col, -70), col, 0.35 + 0.65 * std::abs(c));
  if (c < 0) col = Mix(col, Shade(col, -40), 0.4);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setClipRect(cell);
  // Painted before the transform is set, so the glow keeps its shape while the note turns.
  if (held) {
    QRadialGradient glow(cell.center(), 9);
    glow.setColorAt(0, Alpha(t.noteHeld, 110));
    glow.setColorAt(1, Alpha(t.noteHeld, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(cell.center(), 9, 8);
  }
  // x' = sx·x / (1 − k·s·x): the side turning towards the viewer is drawn larger.
  const QTransform turn(sx, 0, -0.035 * s, 0, 1, 0, 0, 0, 1);
  p.translate(cell.center().x() + 0.5, cell.center().y());
  // Combining with the translation makes the turn happen about the cell's middle; replacing it
  // would lose the position. In frame 3, x = 5 lands at about 1.8 but x = -5 at about -1.3.
  p.setTransform(turn, true);
  QPainterPath note;
  note.addEllipse(QPointF(-2.6, 4.6), 3.6, 2.7);
  note.addRect(QRectF(0.1, -7.8, 1.6, 12.2));
  QPainterPath flag;
  flag.moveTo(0.9, -7.8);
  flag.cubicTo(3.0, -4.6, 7.5, -4.2, 4.8, 1.0);
  flag.cubicTo(5.8, -2.8, 2.8, -3.4, 0.9, -4.0);
  flag.closeSubpath();
  // Both outlines go down before either fill; otherwise the flag's outline would cut across the
  // finished stem.
  p.setPen(QPen(Alpha(QColor(0, 0, 0), 150), 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawPath(note);
  p.drawPath(flag);
  QLinearGradient shade(QPointF(-5.5, 0), QPointF(5.5, 0));
  shade.setColorAt(0, Shade(col, 40 * s));
  shade.setColorAt(1, Shade(col, -40 * s));
  p.setPen(Qt::NoPen);
  p.setBrush(shade);
  p.drawPath(note);
  p.drawPath(flag);
  p.setBrush(Alpha(QColor(255, 255, 255), int(90 + 60 * std::abs(c))));
  p.drawEllipse(QPointF(-2.6 - 1.8 * s, 3.8), 1.3, 0.8);
  p.restore();
}

// A seven-segment digit in a 15 × 20 cell, slanted a little, with its unlit segments faintly.
void DrawDigit(QPainter& p, const QRectF& cell, int digit, const QColor& lit, const Theme& t) {
  // Bit s switches seg[s], so table and array must keep the same order. 0x5b for 2 sets bits 0, 1,
  // 3, 4 and 6: top, upper right, bottom, lower left, middle. The digit indexes the table directly
  // and must be 0 to 9.
  static const uint8_t kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};  // gfedcba
  const double L = 3.2, R = 11.8, T = 2.2, B = 17.8, th = 2.2, h = th / 2, gap = 0.55;
  // Centre lines of the segments, half a thickness inside the outer box: x 4.3 and 10.7, y 3.3, 10
  // and 16.7.
  const double xl = L + h, xr = R - h, yt = T + h, ym = (T + B) / 2, yb = B - h;
  auto horiz = [&](double y) {
    const double x0 = xl + gap, x1 = xr - gap;
    return QPolygonF({{x0, y}, {x0 + h, y - h}, {x1 - h, y - h}, {x1, y}, {x1 - h, y + h}, {x0 + h, y + h}});
  };
  auto vert = [&](double x, double y0, double y1) {
    y0 += gap;
    y1 -= gap;
    return QPolygonF({{x, y0}, {x + h, y0 + h}, {x + h, y1 - h}, {x, y1}, {x - h, y1 - h}, {x - h, y0 + h}});
  };
  const QPolygonF seg[7] = {horiz(yt), vert(xr, yt, ym), vert(xr, ym, yb), horiz(yb), vert(xl, ym, yb), vert(xl, yt, ym), horiz(ym)};
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setClipRect(cell);
  QTransform tr;
  tr.translate(cell.left(), cell.top());
  // Qt applies the last of these calls first, so the shear works about the middle bar: the top at
  // y 2.2 moves 0.7 right, the bottom at 17.8 moves 0.7 left.
  tr.translate(0, ym);
  tr.shear(-0.09, 0);
  tr.translate(0, -ym);
  p.setTransform(tr, true);
  p.setPen(Qt::NoPen);
  for (int s = 0; s < 7; ++s) {
    const bool on = kSegments[digit] & (1 << s);
    if (on) continue;
    p.setBrush(Mix(t.glass, lit, 0.065));
    p.drawPolygon(seg[s]);
  }
  // A second pass, because the soft outline reaches 0.8 beyond a segment, across the 0.55 gap, and
  // must lie over unlit neighbours.
  for (int s = 0; s < 7; ++s) {
    if (!(kSegments[digit] & (1 << s))) continue;
    p.setPen(QPen(Alpha(lit, 70), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(lit);
    p.drawPolygon(seg[s]);
  }
  p.restore();
}

void DrawColon(QPainter& p, int cx, int top, const QColor& lit) {
  // Each dot covers columns cx - 1 and cx, so its middle is the left edge of column cx; the halo
  // leaves the corners empty.
  for (int y : {top + 6, top + 12}) {
    p.fillRect(QRect(cx - 1, y, 2, 2), lit);
    p.fillRect(QRect(cx - 2, y, 1, 2), Alpha(lit, 60));
    p.fillRect(QRect(cx + 1, y, 1, 2), Alpha(lit, 60));
    p.fillRect(QRect(cx - 1, y - 1, 2, 1), Alpha(lit, 60));
    p.fillRect(QRect(cx - 1, y + 2, 2, 1), Alpha(lit, 60));
  }
}

void DrawLed(QPainter& p, const QRect& cell, const Theme& t, bool lit) {
  // Converted to QRectF first, since QRect::center() rounds to whole pixels: a cell 10 wide at 0
  // gives 5.0 here, not 4.
  const QPointF c = QRectF(cell).center();
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  if (lit) {
    QRadialGradient glow(c, 4.4);  // ends inside the cell: its edges stay the face's
    glow.setColorAt(0, Alpha(Shade(t.accent, 80), 235));
    glow.setColorAt(0.6, Alpha(Shade(t.accent, 30), 120));
    glow.setColorAt(1, Alpha(t.accent, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, 4.4, 4.4);
  }
  QRadialGradient lens(c - QPointF(0.8, 0.8), 3.2);
  lens.setColorAt(0, lit ? Mix(t.accent, QColor(255, 255, 255), 0.75) : Mix(t.accent, QColor(0, 0, 0), 0.35));
  lens.setColorAt(0.6, lit ? Shade(t.accent, 50) : Mix(t.accent, QColor(0, 0, 0), 0.6));
  lens.setColorAt(1, lit ? t.accent : Mix(t.accent, QColor(0, 0, 0), 0.75));
  p.setPen(QPen(Alpha(QColor(0, 0, 0), lit ? 110 : 170), 0.8));
  p.setBrush(lens);
  p.drawEllipse(c, lit ? 3.0 : 2.8, lit ? 3.0 : 2.8);
  p.restore();
}

void DrawPlayStateLabel(QPainter& p, QPoint at, bool paused, const QString& word, const Theme& t) {
  if (paused) DrawPixelArt(p, at.x() + 2, at.y() + 2, {"##.##", "##.##", "##.##", "##.##", "##.##", "##.##", "##.##"}, t.lit);
  else DrawPixelArt(p, at.x() + 2, at.y() + 2, {"#....", "###..", "####.", "#####", "####.", "###..", "#...."}, t.lit);
  // The word starts at the same x in both states, three columns after the 5-wide sign.
  DrawPixelText(p, PixelFace::Display5x7, at.x() + 10, at.y() + 2, word, t.lit);
}

void DrawLoopArt(QPainter& p, int x, int y, const QColor& c) {
  // The pattern is unchanged by a half turn, so an edit to one arrow needs its counterpart in the
  // other.
  DrawPixelArt(p, x, y, {"..#......", ".########", "#.#.....#", "#.......#", "#.....#.#", "########.", "......#.."}, c);
}

void DrawShuffleArt(QPainter& p, int x, int y, const QColor& c) {
  DrawPixelArt(p, x, y, {".......#.", "##....###", "..#..#.#.", "...##....", "..#..#.#.", "##....###", ".......#."}, c);
}

}  // namespace atlasgen
