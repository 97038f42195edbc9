// Draws a complete skin atlas (face band and sprite bands, per the band map of src/face/layout.h)
// and the program icon, from code. One Theme is one look; every look has the same geometry.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

namespace atlasgen {

enum class Surface { Brushed, Wood, Matte };

struct Theme {
  QString name;  // also the skin file's title
  Surface surface;
  uint32_t seed;
  QColor faceBase, faceDark;  // surface colours (Wood uses both; the others vary around faceBase)
  int grain;                  // surface texture strength
  QColor ink, inkShadow;      // printed legends; inkShadow.alpha() == 0 means none
  QColor wellDark, rimLight;  // recessed frames around displays and grooves
  QColor glass, glassScan;    // display background, even and odd rows
  QColor lit, dim;            // display segments and labels, legends
  QColor recLit;              // the recorder's digits
  QColor warn;                // the mute label
  QColor btnTop, btnBottom, btnEdge, btnHighlight, btnPressedTop, btnPressedBottom;
  QColor icon, iconPressed, accent;
  QColor grooveTop, grooveBottom, grooveSlot;
  QColor note, noteHeld;
  QColor knobTop, knobBottom, knobEdge, knobMark;
  QColor logo;
  QColor fill;  // rows of the atlas that are never read
};

// The looks we ship: the first is the built-in atlas, the others are the extra skins.
const std::vector<Theme>& Themes();
const Theme* FindTheme(const QString& name);

struct Labels;

// A 300 × 520 RGB image laid out per the band map, with the words of one language.
QImage PaintAtlas(const Theme& theme, const Labels& words);
// The bare face of a look: its surface and the bevel along the window's outline, nothing on it.
// Everything else the atlas shows on the face is drawn over this.
QImage PaintFaceGround(const Theme& theme);

// The program icon, size × size with alpha.
QImage PaintIcon(int size);

// Writes `image` as an uncompressed bottom-up BMP with 24 bits per pixel.
bool WriteBmp24(const QImage& image, const QString& path, QString* error);

}  // namespace atlasgen

namespace atlasgen {

// The face as the running program would show it with sample state (digits, labels, thumbs, the
// note, playlist rows, recorder format), composed from `atlas` the way the painters do: for a
// person judging a look.
QImage PaintPreview(const QImage& atlas);

}  // namespace atlasgen
