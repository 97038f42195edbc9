#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <array>
#include <cmath>

#include "paint_util.h"

namespace atlasgen {

using namespace quimbo;

// ---- buttons ------------------------------------------------------------------------------

namespace {

// What an icon painter draws with: the painter already moved to the button's centre and scaled
// to a 20 x 20 design space, the ink and the key's own colour.
struct IconPen {
  QPainter& p;
  const Theme& t;
  QColor ink, body;

  void Fill(std::initializer_list<QPointF> pts, const QColor& c) const {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF(QList<QPointF>(pts)));
  }
  void Stroke(const QColor& c, double w) const {
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
  }
  void Floppy() const {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(-5.5, -5.5, 11, 11), 1.2, 1.2);
    p.setBrush(body);
    p.drawRect(QRectF(-2.8, -5.5, 5.6, 3.8));
    p.drawRect(QRectF(-3.8, 0.8, 7.6, 4.7));
    p.setBrush(ink);
    p.drawRect(QRectF(0.6, -4.8, 1.4, 2.4));
  }
};

void PlayIcon(const IconPen& k) { k.Fill({{-3.5, -5.5}, {5.5, 0}, {-3.5, 5.5}}, k.ink); }
void PauseIcon(const IconPen& k) {
  k.Fill({{-4.5, -5}, {-1.5, -5}, {-1.5, 5}, {-4.5, 5}}, k.ink);
  k.Fill({{1.5, -5}, {4.5, -5}, {4.5, 5}, {1.5, 5}}, k.ink);
}
void StopIcon(const IconPen& k) { k.Fill({{-4.5, -4.5}, {4.5, -4.5}, {4.5, 4.5}, {-4.5, 4.5}}, k.ink); }
void PreviousIcon(const IconPen& k) {
  k.Fill({{-6, -5}, {-4, -5}, {-4, 5}, {-6, 5}}, k.ink);
  k.Fill({{5.5, -5}, {5.5, 5}, {-3.5, 0}}, k.ink);
}
void NextIcon(const IconPen& k) {
  k.Fill({{6, -5}, {4, -5}, {4, 5}, {6, 5}}, k.ink);
  k.Fill({{-5.5, -5}, {-5.5, 5}, {3.5, 0}}, k.ink);
}
void BackwardIcon(const IconPen& k) {
  k.Fill({{0.5, -5}, {0.5, 5}, {-6.5, 0}}, k.ink);
  k.Fill({{7, -5}, {7, 5}, {0, 0}}, k.ink);
}
void ForwardIcon(const IconPen& k) {
  k.Fill({{-0.5, -5}, {-0.5, 5}, {6.5, 0}}, k.ink);
  k.Fill({{-7, -5}, {-7, 5}, {0, 0}}, k.ink);
}

void RepeatIcon(const IconPen& k) {
  QPainterPath loop;
  loop.moveTo(0, -4);
  loop.lineTo(-3, -4);
  loop.quadTo(-6.5, -4, -6.5, 0);
  loop.quadTo(-6.5, 4, -3, 4);
  loop.lineTo(3, 4);
  loop.quadTo(6.5, 4, 6.5, 0);
  loop.lineTo(6.5, -0.5);
  k.Stroke(k.ink, 1.7);
  k.p.drawPath(loop);
  k.Fill({{-0.5, -7}, {4, -4}, {-0.5, -1}}, k.ink);
}

void MuteIcon(const IconPen& k) {
  k.Fill({{-7, -2.2}, {-4, -2.2}, {-0.5, -5.5}, {-0.5, 5.5}, {-4, 2.2}, {-7, 2.2}}, k.ink);
  k.Stroke(k.t.accent, 1.6);
  k.p.drawLine(QPointF(2, -2.5), QPointF(6.5, 2.5));
  k.p.drawLine(QPointF(2, 2.5), QPointF(6.5, -2.5));
}

// Voice suppression: a voice's wave and its mirror image meet and cancel into a flat line.
void VoiceIcon(const IconPen& k) {
  QPainterPath wave, mirror;
  wave.moveTo(-7, 0);
  mirror.moveTo(-7, 0);
  for (double x = -7; x <= 0.01; x += 0.5) {
    const double y = 4.5 * std::sin((x + 7) * M_PI / 3.5) * (-x / 7.0 + 0.25);
    wave.lineTo(x, -y);
    mirror.lineTo(x, y);
  }
  k.Stroke(k.ink, 1.3);
  k.p.drawPath(wave);
  k.Stroke(Alpha(k.ink, 150), 1.1);
  k.p.drawPath(mirror);
  k.Stroke(k.t.accent, 1.6);
  k.p.drawLine(QPointF(0.5, 0), QPointF(7, 0));
}

// Environment: a hall with a sound inside and its echoes off the walls.
void EnvironmentIcon(const IconPen& k) {
  k.Stroke(k.ink, 1.3);
  k.p.drawPolyline(QPolygonF({QPointF(-7, 6.5), QPointF(-7, -2), QPointF(0, -7), QPointF(7, -2), QPointF(7, 6.5)}));
  k.p.drawLine(QPointF(-7.5, 6.5), QPointF(7.5, 6.5));
  k.p.setPen(Qt::NoPen);
  k.p.setBrush(k.t.accent);
  k.p.drawEllipse(QPointF(-2.5, 3), 1.4, 1.4);
  k.Stroke(Alpha(k.ink, 200), 1.0);
  for (double rad : {3.0, 5.2}) k.p.drawArc(QRectF(-2.5 - rad, 3 - rad, 2 * rad, 2 * rad), -30 * 16, 100 * 16);
}

// Open one file in place of the list: an open folder with a note on it (an eject symbol would
// read as "open the CD tray").
void OpenIcon(const IconPen& k) {
  k.Fill({{-7, -5.5}, {-3, -5.5}, {-2, -4.2}, {5.5, -4.2}, {5.5, 5}, {-7, 5}}, Alpha(k.ink, 150));
  k.Fill({{-7, 5}, {-5, -1.5}, {7.5, -1.5}, {5.5, 5}}, k.ink);
  // The note: one file, a piece of music.
  k.p.setBrush(k.t.accent);
  k.p.drawEllipse(QPointF(-0.4, 2.9), 1.9, 1.35);
  k.Fill({{0.8, -3.6}, {1.6, -3.6}, {1.6, 2.7}, {0.8, 2.7}}, k.t.accent);
  k.Fill({{1.6, -3.6}, {4.2, -2.2}, {4.2, -0.9}, {1.6, -2.2}}, k.t.accent);
}

void AddIcon(const IconPen& k) {
  k.Fill({{-5, -0.9}, {5, -0.9}, {5, 0.9}, {-5, 0.9}}, k.ink);
  k.Fill({{-0.9, -5}, {0.9, -5}, {0.9, 5}, {-0.9, 5}}, k.ink);
}
void RemoveIcon(const IconPen& k) { k.Fill({{-5, -0.9}, {5, -0.9}, {5, 0.9}, {-5, 0.9}}, k.ink); }
void ClearIcon(const IconPen& k) {
  k.Stroke(k.ink, 1.3);
  k.p.drawLine(QPointF(-5, -3.5), QPointF(5, -3.5));
  k.p.drawRect(QRectF(-1.5, -5.5, 3, 2));
  k.p.drawPolygon(QPolygonF({QPointF(-3.8, -2), QPointF(3.8, -2), QPointF(3, 5.5), QPointF(-3, 5.5)}));
  k.p.drawLine(QPointF(-1.2, 0), QPointF(-1.1, 3.5));
  k.p.drawLine(QPointF(1.2, 0), QPointF(1.1, 3.5));
}

// Load a playlist: an arrow into a list.
void LoadIcon(const IconPen& k) {
  for (double y : {-4.5, -0.8, 2.9}) k.Fill({{0.5, y}, {7, y}, {7, y + 1.7}, {0.5, y + 1.7}}, k.ink);
  k.Fill({{-7.5, -0.9}, {-4, -0.9}, {-4, 0.8}, {-7.5, 0.8}}, k.t.accent);
  k.Fill({{-4.5, -3.6}, {-1, 0}, {-4.5, 3.6}}, k.t.accent);
}
// Save the playlist: a disk whose label is a list.
void SaveIcon(const IconPen& k) {
  k.Floppy();
  k.Stroke(k.ink, 0.9);
  for (double y : {2.3, 4.0}) k.p.drawLine(QPointF(-2.6, y), QPointF(2.6, y));
}

// Select input source: a jack plug on its cable, the sign of an input to choose.
void InputSourceIcon(const IconPen& k) {
  k.p.save();
  k.p.rotate(-35);
  k.Stroke(k.ink, 1.5);
  QPainterPath cable;
  cable.moveTo(-8.5, 3.5);
  cable.quadTo(-7.5, 0, -5, 0);
  k.p.drawPath(cable);
  k.p.setPen(Qt::NoPen);
  k.p.setBrush(k.ink);
  k.p.drawRoundedRect(QRectF(-5.2, -2.3, 5.4, 4.6), 1.0, 1.0);      // the grip
  k.p.drawRect(QRectF(0.8, -1.4, 3.2, 2.8));                          // the sleeve
  k.p.drawRect(QRectF(4.6, -1.1, 1.6, 2.2));                          // the ring
  k.p.drawEllipse(QRectF(6.7, -1.1, 2.4, 2.2));                       // the tip
  k.p.setBrush(k.t.accent);
  k.p.drawRect(QRectF(-4.0, -2.3, 1.1, 4.6));                         // the grip's band
  k.p.restore();
}

// Save the recording to a file: its wave going down into a tray.
void RecordSaveIcon(const IconPen& k) {
  QPainterPath wave;
  wave.moveTo(-6.5, -4.5);
  for (double x = -6.5; x <= 6.51; x += 0.5) wave.lineTo(x, -4.5 - 2.2 * std::sin((x + 6.5) * M_PI / 3.25));
  k.Stroke(k.t.accent, 1.3);
  k.p.drawPath(wave);
  k.Stroke(k.ink, 1.4);
  k.p.drawPolyline(QPolygonF({QPointF(-6, 2.5), QPointF(-6, 6), QPointF(6, 6), QPointF(6, 2.5)}));
  k.p.drawLine(QPointF(0, -0.8), QPointF(0, 3.2));
  k.Fill({{-2.6, 1.6}, {2.6, 1.6}, {0, 4.6}}, k.ink);
}
void RecordCreateIcon(const IconPen& k) {
  k.Stroke(k.ink, 1.3);
  k.p.drawPolygon(QPolygonF({QPointF(-4.5, -6), QPointF(1.5, -6), QPointF(4.5, -3), QPointF(4.5, 6), QPointF(-4.5, 6)}));
  k.p.drawPolyline(QPolygonF({QPointF(1.5, -6), QPointF(1.5, -3), QPointF(4.5, -3)}));
  k.Stroke(k.t.accent, 1.5);
  k.p.drawLine(QPointF(-2.5, 2), QPointF(2.5, 2));
  k.p.drawLine(QPointF(0, -0.5), QPointF(0, 4.5));
}
void RecordIcon(const IconPen& k) {
  QRadialGradient g(QPointF(-1.5, -1.5), 6);
  g.setColorAt(0, Shade(k.t.accent, 60));
  g.setColorAt(1, Shade(k.t.accent, -40));
  k.p.setPen(QPen(Shade(k.t.accent, -90), 0.8));
  k.p.setBrush(g);
  k.p.drawEllipse(QPointF(0, 0), 4.8, 4.8);
}
void SkinIcon(const IconPen& k) {
  k.p.setPen(Qt::NoPen);
  k.p.setBrush(k.ink);
  k.p.drawEllipse(QRectF(-7, -5.5, 14, 11));
  k.p.setBrush(k.body);
  k.p.drawEllipse(QPointF(3, 2.2), 1.8, 1.8);
  const QColor dots[] = {{230, 50, 40}, {60, 200, 80}, {50, 120, 240}, {245, 200, 40}};
  const QPointF at[] = {{-4, -1}, {-1.2, -3.2}, {2.4, -3}, {-3.4, 2.6}};
  for (int i = 0; i < 4; ++i) {
    k.p.setBrush(dots[i]);
    k.p.drawEllipse(at[i], 1.5, 1.5);
  }
}

using IconPainter = void (*)(const IconPen&);

// Row i: the icon of button 1000 + i; the two 10-pixel keys (Power, Minimize) are pixel art.
constexpr std::array<IconPainter, kButtonCount> kIcons{{
    nullptr,         nullptr,          PlayIcon,         PauseIcon,        StopIcon,       RepeatIcon,
    MuteIcon,        VoiceIcon,        EnvironmentIcon,  PreviousIcon,     NextIcon,       ForwardIcon,
    BackwardIcon,    OpenIcon,         AddIcon,          RemoveIcon,       ClearIcon,      LoadIcon,
    SaveIcon,        InputSourceIcon,  RecordSaveIcon,   RecordCreateIcon, RecordIcon,     StopIcon,
    PlayIcon,        SkinIcon,
}};

// Icons are drawn in a 20 x 20 design space centred on the key and scaled to it.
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
  const IconPainter paint = kIcons[size_t(id - ID_BTN_POWER)];
  if (!paint) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.translate(r.center());
  const double s = std::min(std::min(r.width(), r.height()) / 20.0, 1.3);
  p.scale(s, s);
  paint(IconPen{p, t, ink, body});
  p.restore();
}

}  // namespace

QRect ButtonBody(const ButtonRow& b) {
  int h = b.h;
  int x = b.x, w = b.w;
  // The transport keys leave room for their labels under them, above the track keys, and stand
  // with even gaps between them; the track keys, whose rectangles touch, keep two pixels apart.
  if (b.id == ID_BTN_PLAY || b.id == ID_BTN_PAUSE || b.id == ID_BTN_STOP) {
    h = 17;
    w = 24;
    if (b.id == ID_BTN_PAUSE) x = b.x + 1;
  }
  if (b.id == ID_BTN_PREV || b.id == ID_BTN_BACKWARD || b.id == ID_BTN_FORWARD || b.id == ID_BTN_NEXT) {
    x = b.x + 1;
    w = b.w - 2;
  }
  // Nothing of a key may fall outside the window's outline (face rows from kVisibleBottom on).
  h = std::min(h, kVisibleBottom - b.y);
  return QRect(x, b.y, w, h);
}

void DrawButton(QPainter& p, const ButtonRow& b, const Theme& t, bool pressed) {
  const QRectF r(ButtonBody(b));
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
