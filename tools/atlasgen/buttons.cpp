#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "paint_util.h"

namespace atlasgen {

using namespace quimbo;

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

}  // namespace atlasgen
