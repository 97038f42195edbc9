// Drawing helpers shared by the atlas painters: colour arithmetic, deterministic noise, the
// panel surface, recessed frames, display glass, slider tracks and the seek groove, printed
// legends. All coordinates are face pixels.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "face/layout.h"
#include "pixel_font.h"
#include "skin_painter.h"

namespace atlasgen {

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

QColor Mix(const QColor& a, const QColor& b, double t);
QColor Shade(const QColor& c, double delta);
QColor Alpha(QColor c, int a);
inline QRect R(const quimbo::FaceRectXYWH& r) { return QRect(r.x, r.y, r.w, r.h); }
float Fbm(float x, float y, uint32_t seed);

QImage MakeSurface(const Theme& t);
void DrawOutlineBevel(QPainter& p, const Theme& t);
void DrawWell(QPainter& p, const QRect& inner, int depth, const Theme& t);
void DrawGlass(QPainter& p, const QRect& r, const Theme& t);
void DrawTrack(QPainter& p, const QRect& r, const Theme& t);
void DrawGroove(QPainter& p, const QRect& r, const Theme& t);
void Print(QPainter& p, PixelFace face, int x, int y, const QString& text, const Theme& t);
void PrintCentred(QPainter& p, PixelFace face, int cx, int y, const QString& text, const Theme& t);
void DrawPixelArt(QPainter& p, int x, int y, std::initializer_list<const char*> rows, const QColor& ink);

// Every label printed on the panel (key and scale names, the recorder's heading, the tagline) is
// set in this one face; text behind display glass is set in the display face.
constexpr PixelFace kLabelFace = PixelFace::Legend3x5;

// Face rows from here on fall outside the window's outline near the corners: keys stop above it.
constexpr int kVisibleBottom = 247;
// Where a key's body is drawn inside its rectangle (the click area stays the whole rectangle).
QRect ButtonBody(const quimbo::ButtonRow& b);

// Sprites (sprites.cpp) and buttons (buttons.cpp).
void DrawButton(QPainter& p, const quimbo::ButtonRow& b, const Theme& t, bool pressed);
void DrawKnob(QPainter& p, const QRect& r, const Theme& t, bool held, bool scroll);
void DrawNote(QPainter& p, const QRectF& cell, int frame, const Theme& t, bool held);
void DrawDigit(QPainter& p, const QRectF& cell, int digit, const QColor& lit, const Theme& t);
void DrawColon(QPainter& p, int cx, int top, const QColor& lit);
// The recorder's LED centred in `cell`: a dark lens, or lit with its glow.
void DrawLed(QPainter& p, const QRect& cell, const Theme& t, bool lit);
// The player's state in the main display: a play triangle or pause bars with their word.
void DrawPlayStateLabel(QPainter& p, QPoint at, bool paused, const QString& word, const Theme& t);
void DrawLoopArt(QPainter& p, int x, int y, const QColor& c);
void DrawShuffleArt(QPainter& p, int x, int y, const QColor& c);

}  // namespace atlasgen
