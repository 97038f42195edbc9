#include "skin_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "app/window_shape.h"
#include "face/layout.h"
#include "pixel_font.h"

namespace atlasgen {
namespace {

using namespace quimbo;

// xorshift32: the same noise on every machine, so every build draws the same pixels.
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed ? seed : 1u) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  float Signed() { return float(Next() >> 8) * (2.0f / 16777216.0f) - 1.0f; }

 private:
  uint32_t s_;
};

QColor Mix(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor(int(std::lround(a.red() + (b.red() - a.red()) * t)),
                int(std::lround(a.green() + (b.green() - a.green()) * t)),
                int(std::lround(a.blue() + (b.blue() - a.blue()) * t)));
}

QColor Shade(const QColor& c, double delta) {
  auto ch = [&](int v) { return std::clamp(int(std::lround(v + delta)), 0, 255); };
  return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

QColor Alpha(QColor c, int a) {
  c.setAlpha(a);
  return c;
}

QRect R(const FaceRectXYWH& r) { return QRect(r.x, r.y, r.w, r.h); }

float Hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return float(h & 0xffffff) / float(0xffffff);
}

float ValueNoise(float x, float y, uint32_t seed) {
  const int xi = int(std::floor(x)), yi = int(std::floor(y));
  const float fx = x - float(xi), fy = y - float(yi);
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
  const int n = int(out.size());
  std::vector<float> raw(static_cast<size_t>(n));
  for (float& v : raw) v = rng.Signed();
  for (int x = 0; x < n; ++x) {
    float s = 0;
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
    Streaks(rng, coarse, 9);
    Streaks(rng, fine, 1);
    const float row = rng.Signed();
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
          const float g = float(y) * 0.42f + warp * 11.0f + std::sin(float(x) * 0.009f + float(y) * 0.02f) * 2.5f;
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
void DrawOutlineBevel(QPainter& p, const Theme& t) {
  const size_t n = WindowShape.size();
  for (size_t i = 0; i < n; ++i) {
    const QPointF a(WindowShape[i].first, WindowShape[i].second);
    const QPointF b(WindowShape[(i + 1) % n].first, WindowShape[(i + 1) % n].second);
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    if (len == 0) continue;
    const QPointF out(d.y() / len, -d.x() / len);  // outward normal of a clockwise outline
    const bool lit = out.y() < -0.3 || out.x() < -0.3;
    for (int k = 0; k < 2; ++k) {
      const QPointF in = -out * (0.5 + k);
      p.setPen(QPen(lit ? Alpha(Shade(t.faceBase, 70), k ? 60 : 130) : Alpha(QColor(0, 0, 0), k ? 50 : 120), 1.0));
      p.drawLine(a + in, b + in);
    }
  }
}

// A recessed frame around a display or groove: dark inside, light lower lip.
void DrawWell(QPainter& p, const QRect& inner, int depth, const Theme& t) {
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
  for (int y = r.top(); y <= r.bottom(); ++y)
    p.fillRect(QRect(r.left(), y, r.width(), 1), (y % 2) ? t.glassScan : t.glass);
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
  for (int i = 0; i < r.width(); ++i) p.fillRect(QRect(r.left() + i, r.top(), 1, r.height()), TrackColumn(i, t));
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), Alpha(QColor(0, 0, 0), 120));
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Alpha(t.rimLight, 90));
}

// The seek groove, 17 rows; colour by row only, so the note sprite fits anywhere along it.
QColor GrooveRow(int i, const Theme& t) {
  if (i == 0) return Mix(t.wellDark, t.grooveTop, 0.3);
  if (i == 16) return Mix(t.grooveBottom, t.rimLight, 0.6);
  if (i == 15) return Mix(t.grooveBottom, t.rimLight, 0.3);
  if (i >= 7 && i <= 9) return t.grooveSlot;
  if (i == 10) return Mix(t.grooveSlot, t.grooveBottom, 0.6);
  return Mix(t.grooveTop, t.grooveBottom, (i - 1) / 13.0);
}

void DrawGroove(QPainter& p, const QRect& r, const Theme& t) {
  for (int i = 0; i < r.height(); ++i) p.fillRect(QRect(r.left(), r.top() + i, r.width(), 1), GrooveRow(i, t));
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), Alpha(QColor(0, 0, 0), 110));
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), Alpha(t.rimLight, 80));
}

void Print(QPainter& p, PixelFace face, int x, int y, const QString& text, const Theme& t) {
  if (t.inkShadow.alpha() > 0) DrawPixelText(p, face, x + 1, y + 1, text, t.inkShadow);
  DrawPixelText(p, face, x, y, text, t.ink);
}

void PrintCentred(QPainter& p, PixelFace face, int cx, int y, const QString& text, const Theme& t) {
  Print(p, face, cx - PixelTextWidth(face, text) / 2, y, text, t);
}

void DrawPixelArt(QPainter& p, int x, int y, std::initializer_list<const char*> rows, const QColor& ink) {
  int row = 0;
  for (const char* r : rows) {
    for (int col = 0; r[col]; ++col)
      if (r[col] == '#') p.fillRect(x + col, y + row, 1, 1, ink);
    ++row;
  }
}

// ---- buttons ------------------------------------------------------------------------------

// Icons are drawn in a 20 × 20 design space centred on the button and scaled to it.
void DrawIcon(QPainter& p, int id, const QRectF& r, const Theme& t, bool pressed) {
  const QColor ink = pressed ? t.iconPressed : t.icon;
  const QColor body = Mix(pressed ? t.btnPressedTop : t.btnTop, pressed ? t.btnPressedBottom : t.btnBottom, 0.5);
  // The two 10-pixel keys are too small for smooth shapes: square pixels read better.
  const int cx = int(r.left() + r.width() / 2), top = int(r.top());
  if (id == ID_BTN_POWER) {
    DrawPixelArt(p, cx - 3, top + 2, {"...#...", ".#.#.#.", "#..#..#", "#.....#", ".#...#.", "..###.."}, t.accent);
    return;
  }
  if (id == ID_BTN_MINIMIZE) {
    DrawPixelArt(p, cx - 3, top + 6, {"#######", "#######"}, ink);
    return;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.translate(r.center());
  double s = std::min(r.width(), r.height()) / 20.0;
  if (r.height() <= 10) s = 0.55;
  s = std::min(s, 1.3);
  p.scale(s, s);
  auto fillPoly = [&](std::initializer_list<QPointF> pts, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF(QList<QPointF>(pts)));
  };
  auto stroke = [&](const QColor& c, double w) {
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
  };
  auto floppy = [&]() {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(-5.5, -5.5, 11, 11), 1.2, 1.2);
    p.setBrush(body);
    p.drawRect(QRectF(-2.8, -5.5, 5.6, 3.8));
    p.drawRect(QRectF(-3.8, 0.8, 7.6, 4.7));
    p.setBrush(ink);
    p.drawRect(QRectF(0.6, -4.8, 1.4, 2.4));
  };
  switch (id) {
    case ID_BTN_POWER: {
      stroke(t.accent, 2.2);
      p.drawArc(QRectF(-5, -5, 10, 10), 120 * 16, -300 * 16);
      p.drawLine(QPointF(0, -6.5), QPointF(0, -1));
      break;
    }
    case ID_BTN_MINIMIZE:
      fillPoly({{-6, 2.5}, {6, 2.5}, {6, 5.5}, {-6, 5.5}}, ink);
      break;
    case ID_BTN_PLAY:
    case ID_BTN_REC_PLAY:
      fillPoly({{-3.5, -5.5}, {5.5, 0}, {-3.5, 5.5}}, ink);
      break;
    case ID_BTN_PAUSE:
      fillPoly({{-4.5, -5}, {-1.5, -5}, {-1.5, 5}, {-4.5, 5}}, ink);
      fillPoly({{1.5, -5}, {4.5, -5}, {4.5, 5}, {1.5, 5}}, ink);
      break;
    case ID_BTN_STOP:
    case ID_BTN_REC_STOP:
      fillPoly({{-4.5, -4.5}, {4.5, -4.5}, {4.5, 4.5}, {-4.5, 4.5}}, ink);
      break;
    case ID_BTN_PREV:
      fillPoly({{-6, -5}, {-4, -5}, {-4, 5}, {-6, 5}}, ink);
      fillPoly({{5.5, -5}, {5.5, 5}, {-3.5, 0}}, ink);
      break;
    case ID_BTN_NEXT:
      fillPoly({{6, -5}, {4, -5}, {4, 5}, {6, 5}}, ink);
      fillPoly({{-5.5, -5}, {-5.5, 5}, {3.5, 0}}, ink);
      break;
    case ID_BTN_BACKWARD:
      fillPoly({{0.5, -5}, {0.5, 5}, {-6.5, 0}}, ink);
      fillPoly({{7, -5}, {7, 5}, {0, 0}}, ink);
      break;
    case ID_BTN_FORWARD:
      fillPoly({{-0.5, -5}, {-0.5, 5}, {6.5, 0}}, ink);
      fillPoly({{-7, -5}, {-7, 5}, {0, 0}}, ink);
      break;
    case ID_BTN_REPEAT: {
      QPainterPath loop;
      loop.moveTo(0, -4);
      loop.lineTo(-3, -4);
      loop.quadTo(-6.5, -4, -6.5, 0);
      loop.quadTo(-6.5, 4, -3, 4);
      loop.lineTo(3, 4);
      loop.quadTo(6.5, 4, 6.5, 0);
      loop.lineTo(6.5, -0.5);
      stroke(ink, 1.7);
      p.drawPath(loop);
      fillPoly({{-0.5, -7}, {4, -4}, {-0.5, -1}}, ink);
      break;
    }
    case ID_BTN_MUTE:
      fillPoly({{-7, -2.2}, {-4, -2.2}, {-0.5, -5.5}, {-0.5, 5.5}, {-4, 2.2}, {-7, 2.2}}, ink);
      stroke(t.accent, 1.6);
      p.drawLine(QPointF(2, -2.5), QPointF(6.5, 2.5));
      p.drawLine(QPointF(2, 2.5), QPointF(6.5, -2.5));
      break;
    case ID_BTN_VOICE: {
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawRoundedRect(QRectF(-2.3, -6.5, 4.6, 8), 2.3, 2.3);
      stroke(ink, 1.4);
      p.drawArc(QRectF(-4.5, -5, 9, 8.5), 200 * 16, 140 * 16);
      p.drawLine(QPointF(0, 3.5), QPointF(0, 5.5));
      p.drawLine(QPointF(-2.5, 5.8), QPointF(2.5, 5.8));
      stroke(body, 3.2);
      p.drawLine(QPointF(-5.5, -6), QPointF(5.5, 5.5));
      stroke(t.accent, 1.5);
      p.drawLine(QPointF(-5.5, -6), QPointF(5.5, 5.5));
      break;
    }
    case ID_BTN_ENVIRONMENT:
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(QPointF(0, 0), 1.8, 1.8);
      stroke(ink, 1.4);
      for (double rad : {4.0, 7.0}) {
        const QRectF box(-rad, -rad, 2 * rad, 2 * rad);
        p.drawArc(box, -40 * 16, 80 * 16);
        p.drawArc(box, 140 * 16, 80 * 16);
      }
      break;
    case ID_BTN_OPEN:
      fillPoly({{-5.5, 1}, {5.5, 1}, {0, -5}}, ink);
      fillPoly({{-5.5, 3}, {5.5, 3}, {5.5, 5}, {-5.5, 5}}, ink);
      break;
    case ID_BTN_PL_ADD:
      fillPoly({{-5, -0.9}, {5, -0.9}, {5, 0.9}, {-5, 0.9}}, ink);
      fillPoly({{-0.9, -5}, {0.9, -5}, {0.9, 5}, {-0.9, 5}}, ink);
      break;
    case ID_BTN_PL_REMOVE:
      fillPoly({{-5, -0.9}, {5, -0.9}, {5, 0.9}, {-5, 0.9}}, ink);
      break;
    case ID_BTN_PL_CLEAR:
      stroke(ink, 1.3);
      p.drawLine(QPointF(-5, -3.5), QPointF(5, -3.5));
      p.drawRect(QRectF(-1.5, -5.5, 3, 2));
      p.drawPolygon(QPolygonF({QPointF(-3.8, -2), QPointF(3.8, -2), QPointF(3, 5.5), QPointF(-3, 5.5)}));
      p.drawLine(QPointF(-1.2, 0), QPointF(-1.1, 3.5));
      p.drawLine(QPointF(1.2, 0), QPointF(1.1, 3.5));
      break;
    case ID_BTN_PL_LOAD:
      fillPoly({{-6, -4.5}, {-2, -4.5}, {-1, -3.2}, {5, -3.2}, {5, 4.5}, {-6, 4.5}}, Alpha(ink, 150));
      fillPoly({{-6, 4.5}, {-4, -0.8}, {7, -0.8}, {5, 4.5}}, ink);
      break;
    case ID_BTN_PL_SAVE:
      floppy();
      break;
    case ID_BTN_INPUT_SOURCE: {
      stroke(ink, 1.5);
      p.drawEllipse(QPointF(0, 1), 4.8, 4.8);
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      for (double a : {-150.0, -90.0, -30.0}) {
        const double rad = a * M_PI / 180.0;
        p.drawEllipse(QPointF(7.2 * std::cos(rad), 1 + 7.2 * std::sin(rad)), 0.9, 0.9);
      }
      stroke(t.accent, 1.6);
      p.drawLine(QPointF(0, 1), QPointF(3.0 * std::cos(-M_PI / 6), 1 + 3.0 * std::sin(-M_PI / 6)));
      break;
    }
    case ID_BTN_REC_SAVE:
      floppy();
      p.setPen(QPen(body, 1.2));
      p.setBrush(t.accent);
      p.drawEllipse(QPointF(5, 5), 2.8, 2.8);
      break;
    case ID_BTN_REC_CREATE: {
      stroke(ink, 1.3);
      p.drawPolygon(QPolygonF({QPointF(-4.5, -6), QPointF(1.5, -6), QPointF(4.5, -3), QPointF(4.5, 6), QPointF(-4.5, 6)}));
      p.drawPolyline(QPolygonF({QPointF(1.5, -6), QPointF(1.5, -3), QPointF(4.5, -3)}));
      stroke(t.accent, 1.5);
      p.drawLine(QPointF(-2.5, 2), QPointF(2.5, 2));
      p.drawLine(QPointF(0, -0.5), QPointF(0, 4.5));
      break;
    }
    case ID_BTN_RECORD: {
      QRadialGradient g(QPointF(-1.5, -1.5), 6);
      g.setColorAt(0, Shade(t.accent, 60));
      g.setColorAt(1, Shade(t.accent, -40));
      p.setPen(QPen(Shade(t.accent, -90), 0.8));
      p.setBrush(g);
      p.drawEllipse(QPointF(0, 0), 4.8, 4.8);
      break;
    }
    case ID_BTN_SKIN: {
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(QRectF(-7, -5.5, 14, 11));
      p.setBrush(body);
      p.drawEllipse(QPointF(3, 2.2), 1.8, 1.8);
      const QColor dots[] = {{230, 50, 40}, {60, 200, 80}, {50, 120, 240}, {245, 200, 40}};
      const QPointF at[] = {{-4, -1}, {-1.2, -3.2}, {2.4, -3}, {-3.4, 2.6}};
      for (int i = 0; i < 4; ++i) {
        p.setBrush(dots[i]);
        p.drawEllipse(at[i], 1.5, 1.5);
      }
      break;
    }
    default:
      break;
  }
  p.restore();
}

void DrawButton(QPainter& p, const ButtonRow& b, const Theme& t, bool pressed) {
  const QRectF r(b.x, b.y, b.w, b.h);
  const double radius = b.h <= 10 ? 2.0 : 3.0;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, pressed ? t.btnPressedTop : t.btnTop);
  g.setColorAt(1, pressed ? t.btnPressedBottom : t.btnBottom);
  p.setPen(QPen(t.btnEdge, 1.0));
  p.setBrush(g);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p.setBrush(Qt::NoBrush);
  const QRectF in = r.adjusted(1.5, 1.5, -1.5, -1.5);
  if (!pressed) {
    p.setPen(QPen(Alpha(t.btnHighlight, 200), 1.0));
    p.drawLine(QPointF(in.left() + 1, in.top()), QPointF(in.right() - 1, in.top()));
    p.setPen(QPen(Alpha(t.btnHighlight, 90), 1.0));
    p.drawLine(QPointF(in.left(), in.top() + 1), QPointF(in.left(), in.bottom() - 1));
    p.setPen(QPen(Alpha(QColor(0, 0, 0), 70), 1.0));
    p.drawLine(QPointF(in.left() + 1, in.bottom()), QPointF(in.right() - 1, in.bottom()));
  } else {
    p.setPen(QPen(Alpha(QColor(0, 0, 0), 120), 1.0));
    p.drawLine(QPointF(in.left(), in.top()), QPointF(in.right(), in.top()));
    p.drawLine(QPointF(in.left(), in.top()), QPointF(in.left(), in.bottom()));
    p.setPen(QPen(Alpha(QColor(0, 0, 0), 50), 1.0));
    p.drawLine(QPointF(in.left() + 1, in.top() + 1), QPointF(in.right(), in.top() + 1));
  }
  p.restore();
  DrawIcon(p, b.id, pressed ? r.translated(1, 1) : r, t, pressed);
}

// ---- sprites ------------------------------------------------------------------------------

void DrawKnob(QPainter& p, const QRect& r, const Theme& t, bool held, bool scroll) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF b = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient g(b.topLeft(), b.bottomLeft());
  g.setColorAt(0, held ? Shade(t.knobTop, 25) : t.knobTop);
  g.setColorAt(1, held ? Shade(t.knobBottom, 25) : t.knobBottom);
  p.setPen(QPen(t.knobEdge, 1.0));
  p.setBrush(g);
  p.drawRoundedRect(b, 1.5, 1.5);
  p.restore();
  const QColor mark = held ? t.lit : t.knobMark;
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
  const double sx = (c < 0 ? -1 : 1) * std::max(std::abs(c), 0.3);
  QColor col = held ? t.noteHeld : t.note;
  col = Mix(Shade(col, -70), col, 0.35 + 0.65 * std::abs(c));
  if (c < 0) col = Mix(col, Shade(col, -40), 0.4);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setClipRect(cell);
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
  p.setTransform(turn, true);
  QPainterPath note;
  note.addEllipse(QPointF(-2.6, 4.6), 3.6, 2.7);
  note.addRect(QRectF(0.1, -7.8, 1.6, 12.2));
  QPainterPath flag;
  flag.moveTo(0.9, -7.8);
  flag.cubicTo(3.0, -4.6, 7.5, -4.2, 4.8, 1.0);
  flag.cubicTo(5.8, -2.8, 2.8, -3.4, 0.9, -4.0);
  flag.closeSubpath();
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
  static const uint8_t kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};  // gfedcba
  const double L = 3.2, R = 11.8, T = 2.2, B = 17.8, th = 2.2, h = th / 2, gap = 0.55;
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
  for (int s = 0; s < 7; ++s) {
    if (!(kSegments[digit] & (1 << s))) continue;
    p.setPen(QPen(Alpha(lit, 70), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(lit);
    p.drawPolygon(seg[s]);
  }
  p.restore();
}

void DrawColon(QPainter& p, int cx, int top, const QColor& lit) {
  for (int y : {top + 6, top + 12}) {
    p.fillRect(QRect(cx - 1, y, 2, 2), lit);
    p.fillRect(QRect(cx - 2, y, 1, 2), Alpha(lit, 60));
    p.fillRect(QRect(cx + 1, y, 1, 2), Alpha(lit, 60));
    p.fillRect(QRect(cx - 1, y - 1, 2, 1), Alpha(lit, 60));
    p.fillRect(QRect(cx - 1, y + 2, 2, 1), Alpha(lit, 60));
  }
}

void DrawLoopArt(QPainter& p, int x, int y, const QColor& c) {
  DrawPixelArt(p, x, y, {"..#......", ".########", "#.#.....#", "#.......#", "#.....#.#", "########.", "......#.."}, c);
}

void DrawShuffleArt(QPainter& p, int x, int y, const QColor& c) {
  DrawPixelArt(p, x, y, {".......#.", "##....###", "..#..#.#.", "...##....", "..#..#.#.", "##....###", ".......#."}, c);
}

// ---- the whole atlas ----------------------------------------------------------------------

// Everything of the face band except the buttons: the surface, displays, grooves and legends.
QImage PaintFaceBackground(const Theme& t) {
  QImage img = MakeSurface(t);
  QPainter p(&img);
  DrawOutlineBevel(p, t);

  // Main display, under the media picture.
  const QRect display = R(region::MediaPicture);
  DrawWell(p, display, 3, t);
  DrawGlass(p, display, t);
  const QRect digit0 = R(region::TimeDigits[0]);
  DrawColon(p, (region::TimeDigits[1].x + region::TimeDigits[1].w + region::TimeDigits[2].x) / 2, digit0.top(), t.lit);
  const int legendY = digit0.bottom() + 3;
  for (auto [a, b, text] : {std::tuple{0, 1, "MIN"}, std::tuple{2, 3, "SEC"}}) {
    const int cx = (region::TimeDigits[a].x + region::TimeDigits[b].x + region::TimeDigits[b].w) / 2;
    DrawPixelText(p, PixelFace::Legend3x5, cx - PixelTextWidth(PixelFace::Legend3x5, text) / 2, legendY, text, t.dim);
  }
  auto rowLegend = [&](const FaceRectXYWH& place, int labelX, const QString& text) {
    const int x = display.left() + 9, y = place.y + 2;
    DrawPixelText(p, PixelFace::Display5x7, x, y, text, t.dim);
    for (int dx = x + PixelTextWidth(PixelFace::Display5x7, text) + 3; dx < labelX - 3; dx += 3)
      p.fillRect(QRect(dx, y + 6, 1, 1), t.dim);
  };
  rowLegend(region::VoiceIndicator, region::VoiceIndicator.x, "VOICE");
  rowLegend(region::KeyIndicator, region::KeyIndicator.x, "KEY");
  rowLegend(region::EnvironmentIndicator, region::EnvironmentIndicator.x + 20, "ENV");

  // Volume and key sliders with their scales.
  const QRect vol = R(region::VolumeTrack), key = R(region::KeyTrack);
  DrawTrack(p, vol, t);
  DrawTrack(p, key, t);
  for (int k = 0; k <= 4; ++k) p.fillRect(QRect(vol.right() + 2, vol.top() + 5 + 10 * k, k % 2 ? 2 : 3, 1), Alpha(t.ink, 150));
  for (int k = 0; k <= 8; ++k) p.fillRect(QRect(key.right() + 2, key.top() + 5 + 5 * k, k == 4 ? 4 : 2, 1), Alpha(t.ink, 150));
  PrintCentred(p, PixelFace::Legend3x5, vol.center().x() + 1, vol.bottom() + 3, "VOL", t);
  PrintCentred(p, PixelFace::Legend3x5, key.center().x() + 1, key.bottom() + 3, "KEY", t);

  // Seek groove and its scale.
  const QRect seek = R(region::SeekBar);
  DrawGroove(p, seek, t);
  for (int k = 0; k <= 10; ++k)
    p.fillRect(QRect(seek.left() + 10 + 26 * k, seek.bottom() + 2, 1, k % 5 ? 2 : 3), Alpha(t.ink, 140));

  // Playlist: a display with faint row bands and a column rule before the durations.
  const QRect list = R(region::PlaylistArea);
  p.fillRect(list.adjusted(-2, -2, 2, 0), t.wellDark);
  p.fillRect(QRect(list.left() - 3, list.top() - 3, list.width() + 6, 1), Alpha(QColor(0, 0, 0), 90));
  p.fillRect(QRect(list.right() + 3, list.top() - 2, 1, list.height() + 2), Alpha(t.rimLight, 110));
  DrawGlass(p, list, t);
  const QRect rows = R(region::PlaylistRows);
  for (int i = 1; i < 5; i += 2) p.fillRect(QRect(rows.left() + 3, rows.top() + 12 * i, rows.width() - 3, 12), Alpha(t.lit, 10));
  for (int y = rows.top() + 1; y < rows.bottom(); y += 2) p.fillRect(QRect(110, y, 1, 1), Alpha(t.dim, 150));
  DrawTrack(p, R(region::ScrollbarTrack), t);

  // Recorder: a header, a second display with its own colon, legends.
  const QRect recDigits(region::RecorderDigits[0].x, region::RecorderDigits[0].y,
                        region::RecorderDigits[3].x + region::RecorderDigits[3].w - region::RecorderDigits[0].x,
                        region::RecorderDigits[0].h);
  const QRect recFormat = R(region::RecorderFormat);
  const QRect recGlass = QRect(recDigits.left() - 3, recDigits.top() - 3, recFormat.right() + 2 - (recDigits.left() - 3),
                               recFormat.bottom() + 4 - (recDigits.top() - 3));
  DrawWell(p, recGlass, 2, t);
  DrawGlass(p, recGlass, t);
  DrawColon(p, (region::RecorderDigits[1].x + region::RecorderDigits[1].w + region::RecorderDigits[2].x) / 2,
            recDigits.top(), t.recLit);
  for (auto [a, b, text] : {std::tuple{0, 1, "MIN"}, std::tuple{2, 3, "SEC"}}) {
    const int cx = (region::RecorderDigits[a].x + region::RecorderDigits[b].x + region::RecorderDigits[b].w) / 2;
    DrawPixelText(p, PixelFace::Legend3x5, cx - PixelTextWidth(PixelFace::Legend3x5, text) / 2, recDigits.bottom() + 3, text,
                  Mix(t.glass, t.recLit, 0.4));
  }
  {
    const int hy = recGlass.top() - 13;
    p.setRenderHint(QPainter::Antialiasing, true);
    QRadialGradient led(QPointF(recGlass.left() + 3.5, hy + 3.5), 3.5);
    led.setColorAt(0, Shade(t.accent, 80));
    led.setColorAt(1, Shade(t.accent, -60));
    p.setPen(QPen(Alpha(QColor(0, 0, 0), 160), 0.8));
    p.setBrush(led);
    p.drawEllipse(QPointF(recGlass.left() + 3.5, hy + 3.5), 2.8, 2.8);
    p.setRenderHint(QPainter::Antialiasing, false);
    Print(p, PixelFace::Legend3x5, recGlass.left() + 10, hy + 1, "RECORDER", t);
  }

  // Name plate and speaker grille in the free block right of the keys.
  {
    const QRect plate(230, 13, 60, 46);
    QFont f("DejaVu Sans", 1, QFont::Bold);
    f.setPixelSize(13);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(f);
    const QRect textBox(plate.left(), plate.top(), plate.width(), 14);
    if (t.inkShadow.alpha() > 0) {
      p.setPen(t.inkShadow);
      p.drawText(textBox.translated(1, 1), Qt::AlignCenter, "QUIMBO");
    }
    p.setPen(t.logo);
    p.drawText(textBox, Qt::AlignCenter, "QUIMBO");
    p.fillRect(QRect(plate.left() + 4, plate.top() + 16, plate.width() - 8, 1), Alpha(t.ink, 120));
    PrintCentred(p, PixelFace::Legend3x5, plate.center().x() + 1, plate.top() + 19, "SOUND STATION", t);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int gy = plate.top() + 29; gy <= plate.bottom() - 1; gy += 4)
      for (int gx = plate.left() + 4 + ((gy / 4) % 2) * 2; gx <= plate.right() - 3; gx += 4) {
        p.setPen(Qt::NoPen);
        p.setBrush(Alpha(t.rimLight, 90));
        p.drawEllipse(QPointF(gx + 1.4, gy + 1.4), 1.2, 1.2);
        p.setBrush(t.wellDark);
        p.drawEllipse(QPointF(gx + 1, gy + 1), 1.1, 1.1);
      }
    p.setRenderHint(QPainter::Antialiasing, false);
  }

  // Legends beside the keys.
  auto under = [&](int id, const char* text, int dy) {
    const ButtonRow& b = ButtonLayout[size_t(id - ID_BTN_POWER)];
    PrintCentred(p, PixelFace::Legend3x5, b.x + b.w / 2 + 1, dy > 0 ? b.y + b.h + dy : b.y + dy - 5, text, t);
  };
  under(ID_BTN_REPEAT, "REP", 2);
  under(ID_BTN_MUTE, "MUTE", 2);
  under(ID_BTN_VOICE, "VOICE", 2);
  under(ID_BTN_ENVIRONMENT, "ENV", 2);
  under(ID_BTN_PLAY, "PLAY", -3);
  under(ID_BTN_PAUSE, "PAUSE", -3);
  under(ID_BTN_STOP, "STOP", -3);
  under(ID_BTN_PREV, "PREV", 2);
  under(ID_BTN_BACKWARD, "REW", 2);
  under(ID_BTN_FORWARD, "FWD", 2);
  under(ID_BTN_NEXT, "NEXT", 2);
  return img;
}

}  // namespace

QImage PaintAtlas(const Theme& t) {
  const QImage background = PaintFaceBackground(t);
  QImage atlas(kAtlasWidth, kAtlasHeight, QImage::Format_RGB32);
  atlas.fill(t.fill);
  QPainter p(&atlas);
  p.drawImage(0, 0, background);
  for (const ButtonRow& b : ButtonLayout) DrawButton(p, b, t, false);

  // Each sprite is drawn as if at its place on the face, over the face background of that
  // place, and shifted into its cell: a sprite copied opaquely onto the face then blends in.
  auto atPlace = [&](const QRect& cell, const QPoint& place, auto&& draw) {
    p.save();
    p.setClipRect(cell);
    p.translate(cell.topLeft() - place);
    p.drawImage(QRect(place, cell.size()), background, QRect(place, cell.size()));
    draw();
    p.restore();
  };

  for (const ButtonRow& b : ButtonLayout)
    atPlace(QRect(b.atlasX, b.atlasY, b.w, b.h), QPoint(b.x, b.y), [&] { DrawButton(p, b, t, true); });

  struct Thumb {
    FaceRectXYWH cell;
    FaceRectXYWH track;
    bool held, scroll;
  };
  const Thumb thumbs[] = {
      {sprite::VolumeThumb, region::VolumeTrack, false, false}, {sprite::KeyThumb, region::KeyTrack, false, false},
      {sprite::ScrollThumb, region::ScrollbarTrack, false, true}, {sprite::VolumeThumbHeld, region::VolumeTrack, true, false},
      {sprite::KeyThumbHeld, region::KeyTrack, true, false}, {sprite::ScrollThumbHeld, region::ScrollbarTrack, true, true},
  };
  for (const Thumb& th : thumbs) {
    const QPoint place(th.track.x, th.track.y + th.track.h / 2 - sprite::kThumbSize / 2);
    atPlace(R(th.cell), place, [&] { DrawKnob(p, QRect(place, QSize(sprite::kThumbSize, sprite::kThumbSize)), t, th.held, th.scroll); });
  }

  for (int d = 0; d < 10; ++d) {
    const QPoint timePlace(region::TimeDigits[0].x, region::TimeDigits[0].y);
    atPlace(R(sprite::TimeDigit(d)), timePlace, [&] { DrawDigit(p, QRectF(timePlace, QSizeF(15, 20)), d, t.lit, t); });
    const QPoint recPlace(region::RecorderDigits[0].x, region::RecorderDigits[0].y);
    atPlace(R(sprite::RecorderDigit(d)), recPlace, [&] { DrawDigit(p, QRectF(recPlace, QSizeF(15, 20)), d, t.recLit, t); });
  }

  const QPoint notePlace(region::SeekBar.x + region::SeekBar.w / 2, region::SeekBar.y);
  for (int f = 0; f < sprite::kNoteFrames; ++f) {
    atPlace(R(sprite::SeekNote(f)), notePlace, [&] { DrawNote(p, QRectF(notePlace, QSizeF(20, 17)), f, t, false); });
    atPlace(R(sprite::SeekNoteHeld(f)), notePlace, [&] { DrawNote(p, QRectF(notePlace, QSizeF(20, 17)), f, t, true); });
  }

  // Status labels, each drawn for the display place the status panel copies it to.
  const PixelFace F = PixelFace::Display5x7;
  auto label = [&](const FaceRectXYWH& cell, QPoint place, auto&& draw) { atPlace(R(cell), place, [&] { draw(place); }); };
  const QPoint repeatAt(region::RepeatIndicator.x, region::RepeatIndicator.y);
  label(sprite::RepeatLabel(1), repeatAt, [&](QPoint o) {
    DrawLoopArt(p, o.x() + 2, o.y() + 2, t.lit);
    DrawPixelText(p, F, o.x() + 14, o.y() + 2, "1", t.lit);
  });
  label(sprite::RepeatLabel(2), repeatAt, [&](QPoint o) {
    DrawLoopArt(p, o.x() + 2, o.y() + 2, t.lit);
    DrawPixelText(p, F, o.x() + 14, o.y() + 2, "ALL", t.lit);
  });
  label(sprite::RepeatLabel(3), repeatAt, [&](QPoint o) {
    DrawShuffleArt(p, o.x() + 2, o.y() + 2, t.lit);
    DrawPixelText(p, F, o.x() + 14, o.y() + 2, "SHUF", t.lit);
  });
  label(sprite::MuteLabel, QPoint(region::MuteIndicator.x, region::MuteIndicator.y), [&](QPoint o) {
    DrawPixelArt(p, o.x() + 2, o.y() + 2, {"...#", "..##", "####", "####", "####", "..##", "...#"}, t.warn);
    DrawPixelArt(p, o.x() + 7, o.y() + 4, {"#.#", ".#.", "#.#"}, t.warn);
    DrawPixelText(p, F, o.x() + 14, o.y() + 2, "MUTE", t.warn);
  });
  const QPoint voiceAt(region::VoiceIndicator.x, region::VoiceIndicator.y);
  label(sprite::VoiceOnLabel, voiceAt, [&](QPoint o) {
    DrawPixelArt(p, o.x() + 4, o.y() + 2, {"......#", ".....##", "#...##.", "##.##..", ".###...", "..#....", "......."}, t.lit);
    DrawPixelText(p, F, o.x() + 13, o.y() + 2, "ON", t.lit);
  });
  label(sprite::VoiceOffLabel, voiceAt, [&](QPoint o) {
    DrawPixelArt(p, o.x() + 1, o.y() + 2, {"#...#", "##.##", ".###.", "..#..", ".###.", "##.##", "#...#"}, t.dim);
    DrawPixelText(p, F, o.x() + 9, o.y() + 2, "OFF", t.dim);
  });
  const QPoint keyAt(region::KeyIndicator.x, region::KeyIndicator.y);
  for (int k = -4; k <= 4; ++k) {
    label(sprite::KeyLabel(k), keyAt, [&](QPoint o) {
      const QString text = k > 0 ? QString("+%1").arg(k) : k < 0 ? QString("-%1").arg(-k) : QString("0");
      DrawPixelText(p, F, o.x() + 28 - PixelTextWidth(F, text), o.y() + 2, text, t.lit);
    });
  }
  const char* environments[] = {"Normal", "Hall", "Pub", "Stadium"};
  // The environment label lands 20 pixels into its indicator place.
  const QPoint envAt(region::EnvironmentIndicator.x + 20, region::EnvironmentIndicator.y);
  for (int e = 0; e < 4; ++e) {
    label(sprite::EnvironmentLabel(e), envAt, [&](QPoint o) {
      DrawPixelText(p, F, o.x() + 68 - PixelTextWidth(F, environments[e]), o.y() + 2, environments[e], t.lit);
    });
  }
  p.end();
  return atlas;
}

QImage PaintIcon(int size) {
  const Theme& t = Themes().front();
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.scale(size / 64.0, size / 64.0);
  QLinearGradient body(0, 4, 0, 60);
  body.setColorAt(0, Shade(t.faceBase, 30));
  body.setColorAt(1, Shade(t.faceBase, -25));
  p.setPen(QPen(t.btnEdge, 2));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(3, 5, 58, 54), 9, 9);
  p.setPen(QPen(Alpha(t.btnHighlight, 120), 1.5));
  p.drawLine(QPointF(11, 7.5), QPointF(53, 7.5));
  // display
  p.setPen(QPen(t.wellDark, 2));
  p.setBrush(t.glass);
  p.drawRoundedRect(QRectF(9, 12, 46, 30), 3, 3);
  QRadialGradient glow(QPointF(32, 27), 16);
  glow.setColorAt(0, Alpha(t.lit, 90));
  glow.setColorAt(1, Alpha(t.lit, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(QPointF(32, 27), 18, 13);
  p.setBrush(t.lit);
  QPainterPath note;
  note.addEllipse(QPointF(28, 34), 5.2, 3.9);
  note.addRect(QRectF(31.6, 16, 2.4, 18));
  QPainterPath flag;
  flag.moveTo(32.8, 16);
  flag.cubicTo(36, 21, 43, 22, 39, 30);
  flag.cubicTo(40.5, 24.5, 36.5, 23.5, 32.8, 22.5);
  flag.closeSubpath();
  p.drawPath(note);
  p.drawPath(flag);
  // keys
  for (int i = 0; i < 3; ++i) {
    QLinearGradient k(0, 46, 0, 54);
    k.setColorAt(0, t.btnTop);
    k.setColorAt(1, t.btnBottom);
    p.setPen(QPen(t.btnEdge, 1));
    p.setBrush(k);
    p.drawRoundedRect(QRectF(10 + i * 12, 46, 10, 8), 2, 2);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(t.icon);
  p.drawPolygon(QPolygonF({QPointF(13.5, 47.8), QPointF(17.5, 50), QPointF(13.5, 52.2)}));
  p.drawRect(QRectF(25.5, 47.8, 1.4, 4.4));
  p.drawRect(QRectF(28, 47.8, 1.4, 4.4));
  p.drawRect(QRectF(37.8, 47.8, 4.4, 4.4));
  p.setBrush(t.accent);
  p.drawEllipse(QPointF(50, 50), 3.6, 3.6);
  return img;
}

}  // namespace atlasgen
