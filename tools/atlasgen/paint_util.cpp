/*
 * Paints the parts of the panel that lie under keys and sprites, and the small drawing steps the
 * other painters share. Noise from fixed seeds is blended into the bare panel image by
 * MakeSurface; the other painters then lay bevels, wells, glass, tracks and print over a picture
 * through the caller's QPainter. Many strokes are translucent, so order matters: a well covers its
 * whole inside and must come before the glass, and the glass before its text.
 */
#include "paint_util.h"

#include <QPen>
#include <algorithm>
#include <cmath>

#include "app/window_shape.h"

namespace atlasgen {

using namespace quimbo;

// Goes from a at t = 0 to b at t = 1, channel by channel: 100 and 200 at 0.25 give 125. The clamp
// lets callers pass a t slightly out of range, as the wood surface does. The alpha of both inputs
// is dropped and the result is opaque.
QColor Mix(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor(int(std::lround(a.red() + (b.red() - a.red()) * t)),
                int(std::lround(a.green() + (b.green() - a.green()) * t)),
                int(std::lround(a.blue() + (b.blue() - a.blue()) * t)));
}

// Adds the same amount to all three channels and stops at 0 and 255, so 250 with a delta of 30
// gives 255. Alpha is dropped here too.
QColor Shade(const QColor& c, double delta) {
  auto ch = [&](int v) { return std::clamp(int(std::lround(v + delta)), 0, 255); };
  return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

QColor Alpha(QColor c, int a) {
  c.setAlpha(a);
  return c;
}

// Maps a lattice point and seed to a repeatable value from 0 to 1, both included. The unsigned
// products wrap by definition, so negative coordinates work as well; the 24 bits kept at the end
// fit a float exactly.
float Hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return float(h & 0xffffff) / float(0xffffff);
}

// Blends the hashes of the four lattice points around (x, y). floor, unlike a plain cast, also
// rounds negative values down, which keeps fx and fy from 0 up to 1.
float ValueNoise(float x, float y, uint32_t seed) {
  const int xi = int(std::floor(x)), yi = int(std::floor(y));
  const float fx = x - float(xi), fy = y - float(yi);
  // Smoothstep weights have zero slope at both ends, so no crease shows along the lattice lines:
  // fx = 0.25 gives 0.0625 * 2.5, about 0.156.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = Hash(xi, yi, seed), b = Hash(xi + 1, yi, seed);
  const float c = Hash(xi, yi + 1, seed), d = Hash(xi + 1, yi + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float Fbm(float x, float y, uint32_t seed) {
  float sum = 0, amp = 0.5f;
  for (int o = 0; o < 4; ++o) {
    sum += amp * ValueNoise(x, y, seed + uint32_t(o) * 101u);
    x *= 2.03f;
    y *= 2.03f;
    amp *= 0.5f;
  }
  return sum;
}

// Horizontal box blur with wrap-around, for streaks that run along the panel.
void Streaks(Rng& rng, std::vector<float>& out, int radius) {
  // The size of out sets how many values are drawn from rng, one per column whatever the radius. A
  // radius of 9 averages 19 neighbours, a radius of 1 just 3.
  const int n = int(out.size());
  std::vector<float> raw(static_cast<size_t>(n));
  for (float& v : raw) v = rng.Signed();
  for (int x = 0; x < n; ++x) {
    float s = 0;
    // Adding n before the modulo keeps the index from going negative: with n = 100, x = 0 and k =
    // -9 it reads column 91. This holds as long as radius is not larger than n.
    for (int k = -radius; k <= radius; ++k) s += raw[size_t((x + k + n) % n)];
    out[size_t(x)] = s / float(2 * radius + 1);
  }
}

// ---- the panel surface --------------------------------------------------------------------

QImage MakeSurface(const Theme& t) {
  QImage img(kFaceWidth, kFaceHeight, QImage::Format_RGB32);
  Rng rng(t.seed);
  std::vector<float> coarse(static_cast<size_t>(kFaceWidth)), fine(static_cast<size_t>(kFaceWidth));
  for (int y = 0; y < kFaceHeight; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    // Every row takes the same count of values from rng, in the order coarse, fine, row, for every
    // surface. Changing the order or skipping a draw changes the grain of all pixels that follow.
    Streaks(rng, coarse, 9);
    Streaks(rng, fine, 1);
    const float row = rng.Signed();
    // Falls from +5 at the top row through 0 at mid-height to almost -5 at the bottom.
    const float light = 5.0f * (1.0f - 2.0f * float(y) / kFaceHeight);  // lit from above
    for (int x = 0; x < kFaceWidth; ++x) {
      const size_t i = size_t(x);
      QColor c;
      switch (t.surface) {
        case Surface::Brushed:
          c = Shade(t.faceBase, t.grain * (1.6f * coarse[i] + 0.45f * fine[i] + 0.3f * row) + light);
          break;
        case Surface::Wood: {
          const float warp = Fbm(float(x) * 0.011f, float(y) * 0.05f, t.seed);
          // The phase grows by 0.42 per row, so without the warp a ring returns about every 15
          // rows; warp and the slow sine bend the rings along the panel.
          const float g = float(y) * 0.42f + warp * 11.0f + std::sin(float(x) * 0.009f + float(y) * 0.02f) * 2.5f;
          // Cubing narrows the dark rings: where the sine is 0 the value is 0.125, not 0.5.
          const float ring = std::pow(0.5f + 0.5f * std::sin(g), 3.0f);
          const float figure = Fbm(float(x) * 0.05f, float(y) * 0.3f, t.seed + 7u);
          c = Mix(t.faceBase, t.faceDark, 0.18 + 0.42 * ring + 0.3 * (figure - 0.5) + 0.08 * fine[i]);
          c = Shade(c, light + t.grain * 0.3f * coarse[i]);
          break;
        }
        case Surface::Matte:
          c = Shade(t.faceBase, t.grain * (0.7f * coarse[i] + 0.5f * fine[i]) + light * 0.6f);
          break;
      }
      line[x] = c.rgb();
    }
  }
  return img;
}

// A light lip along the top and left of the window outline, a shadow along the bottom and right.
// The outline is in window pixels and the face starts at (kFaceOffset, kFaceOffset).
void DrawOutlineBevel(QPainter& p, const Theme& t) {
  const size_t n = WindowShape.size();
  const QPointF face(kFaceOffset, kFaceOffset);
  for (size_t i = 0; i < n; ++i) {
    // Both ends are moved into face coordinates; the modulo joins the last corner back to the
    // first.
    const QPointF a = QPointF(WindowShape[i].first, WindowShape[i].second) - face;
    const QPointF b = QPointF(WindowShape[(i + 1) % n].first, WindowShape[(i + 1) % n].second) - face;
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    // A repeated corner gives an edge of no length, which would divide by zero below.
    if (len == 0) continue;
    const QPointF out(d.y() / len, -d.x() / len);  // outward normal of a clockwise outline
    // An edge running right along the top has d = (10, 0) and so out = (0, -1), which is lit.
    // Slanted edges at the top right and bottom left also pass one of the two tests and count as
    // lit.
    const bool lit = out.y() < -0.3 || out.x() < -0.3;
    for (int k = 0; k < 2; ++k) {
      // Two one-pixel lines, centred 0.5 and 1.5 pixels inside the edge; the inner one is fainter.
      const QPointF in = -out * (0.5 + k);
      p.setPen(QPen(lit ? Alpha(Shade(t.faceBase, 70), k ? 60 : 130) : Alpha(QColor(0, 0, 0), k ? 50 : 120), 1.0));
      p.drawLine(a + in, b + in);
    }
  }
}

// A recessed frame around a display or groove: dark inside, light lower lip.
void DrawWell(QPainter& p, const QRect& inner, int depth, const Theme& t) {
  // The rim lines lie one pixel outside outer, so a well changes pixels up to depth + 1 away from
  // inner: 4 for a depth of 3.
  const QRect outer = inner.adjusted(-depth, -depth, depth, depth);
  p.fillRect(outer, t.wellDark);
  p.fillRect(QRect(outer.left(), outer.top(), outer.width(), 1), Alpha(QColor(0, 0, 0), 140));
  p.fillRect(QRect(outer.left(), outer.top(), 1, outer.height()), Alpha(QColor(0, 0, 0), 110));
  p.fillRect(QRect(outer.left() - 1, outer.bottom() + 1, outer.width() + 2, 1), Alpha(t.rimLight, 150));
  p.fillRect(QRect(outer.right() + 1, outer.top() - 1, 1, outer.height() + 2), Alpha(t.rimLight, 110));
  p.fillRect(QRect(outer.left() - 1, outer.top() - 1, outer.width() + 1, 1), Alpha(QColor(0, 0, 0), 70));
  p.fillRect(QRect(outer.left() - 1, outer.top() - 1, 1, outer.height() + 1), Alpha(QColor(0, 0, 0), 60));
}

// Display glass. Its colour depends on the row only (even rows and odd rows), so a digit or
// label drawn for one place of a display fits every place on the same rows, in both displays.
void DrawGlass(QPainter& p, const QRect& r, const Theme& t) {
  // Parity comes from the painter's own y, so a sprite has to be drawn in face coordinates or its
  // scan lines would swap.
  for (int y = r.top(); y <= r.bottom(); ++y)
    p.fillRect(QRect(r.left(), y, r.width(), 1), (y % 2) ? t.glassScan : t.glass);
  // The edge shadow covers the top three rows and left three columns, so colour follows the row
  // alone from the fourth column on.
  const int shadow[] = {120, 70, 30};
  for (int k = 0; k < 3; ++k) {
    p.fillRect(QRect(r.left(), r.top() + k, r.width(), 1), Alpha(QColor(0, 0, 0), shadow[k]));
    p.fillRect(QRect(r.left() + k, r.top(), 1, r.height()), Alpha(QColor(0, 0, 0), shadow[k] * 2 / 3));
  }
}

// A vertical slider track, 10 wide; its colour depends on the column only, so a thumb sprite
// drawn on one stretch of it fits every position.
QColor TrackColumn(int i, const Theme& t) {
  switch (i) {
    case 0: return Mix(t.wellDark, t.grooveTop, 0.3);
    case 1: return t.grooveTop;
    case 2: return Mix(t.grooveTop, t.grooveBottom, 0.45);
    case 3: return Mix(t.grooveTop, t.grooveBottom, 0.2);
    case 4:
    case 5: return t.grooveSlot;
    case 6: return Mix(t.grooveTop, t.grooveBottom, 0.75);
    case 7: return t.grooveBottom;
    case 8: return Mix(t.grooveBottom, t.rimLight, 0.3);
    default: return Mix(t.grooveBottom, t.rimLight, 0.6);
  }
}

void DrawTrack(QPainter& p, const QRect& r, const Theme& t) {
  // Columns count from the left of r; any past the ninth would repeat the last tone.
  for (int i = 0; i < r.width(); ++i) p.fillRect(QRect(r.left() + i, r.top(), 1, r.height()), TrackColumn(i, t));
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), Alpha(QColor(0, 0, 0), 120));
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Alpha(t.rimLight, 90));
}

// The seek groove, 17 rows; colour by row only, so the note sprite fits anywhere along it.
QColor GrooveRow(int i, const Theme& t) {
  // The single rows are tested first, and the rest share one gradient: row 1 gives 0, row 4 gives
  // 3/13 and row 14 gives 1.
  if (i == 0) return Mix(t.wellDark, t.grooveTop, 0.3);
  if (i == 16) return Mix(t.grooveBottom, t.rimLight, 0.6);
  if (i == 15) return Mix(t.grooveBottom, t.rimLight, 0.3);
  if (i >= 7 && i <= 9) return t.grooveSlot;
  if (i == 10) return Mix(t.grooveSlot, t.grooveBottom, 0.6);
  return Mix(t.grooveTop, t.grooveBottom, (i - 1) / 13.0);
}

void DrawGroove(QPainter& p, const QRect& r, const Theme& t) {
  for (int i = 0; i < r.height(); ++i) p.fillRect(QRect(r.left(), r.top() + i, r.width(), 1), GrooveRow(i, t));
  // The two end columns break the row-only colouring, so a sprite's background has to be taken
  // from between them.
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), Alpha(QColor(0, 0, 0), 110));
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), Alpha(t.rimLight, 80));
}

void Print(QPainter& p, PixelFace face, int x, int y, const QString& text, const Theme& t) {
  // The shadow goes first so the ink covers it where they overlap; an inkShadow with alpha 0 turns
  // it off.
  if (t.inkShadow.alpha() > 0) DrawPixelText(p, face, x + 1, y + 1, text, t.inkShadow);
  DrawPixelText(p, face, x, y, text, t.ink);
}

void PrintCentred(QPainter& p, PixelFace face, int cx, int y, const QString& text, const Theme& t) {
  Print(p, face, cx - PixelTextWidth(face, text) / 2, y, text, t);
}

void DrawPixelArt(QPainter& p, int x, int y, std::initializer_list<const char*> rows, const QColor& ink) {
  int row = 0;
  for (const char* r : rows) {
    // Each string ends its own row, so rows may differ in length; characters other than '#' leave
    // the background as it is.
    for (int col = 0; r[col]; ++col)
      if (r[col] == '#') p.fillRect(x + col, y + row, 1, 1, ink);
    ++row;
  }
}

}  // namespace atlasgen
