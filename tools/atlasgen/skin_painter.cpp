/*
 * Draws the complete skin atlas and the program icon from a Theme and a set of Labels. The face
 * background is painted first, from surface through displays and sliders to printed legends, and
 * kept as an image without any keys. PaintAtlas copies it to the atlas's top left corner, draws
 * the released keys on that copy, and then fills the sprite cells, each over the matching patch of
 * the clean background. Legends and sprites share their offsets, so a place changed in one has to
 * be changed in the other. The icon is drawn separately, on a grid of 64 units.
 */
#include "skin_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "face/layout.h"
#include "paint_util.h"
#include "labels.h"
#include "pixel_font.h"

namespace atlasgen {
namespace {

using namespace quimbo;

// ---- the whole atlas ----------------------------------------------------------------------

// Labels centred on their points, in one face.
struct Label {
  int cx;
  QString text;
};

// With an ink given, the text is drawn flat in that colour, as for captions behind glass; without
// one it goes through Print and gets the theme's ink and shadow.
void PrintRow(QPainter& p, PixelFace face, const std::vector<Label>& labels, int y, const Theme& t, const QColor* ink = nullptr) {
  for (const Label& l : labels) {
    const int x = l.cx - PixelTextWidth(face, l.text) / 2;
    if (ink) DrawPixelText(p, face, x, y, l.text, *ink);
    else Print(p, face, x, y, l.text, t);
  }
}

// Middle of the span from a's left edge to b's right edge, so a must be the left one: a.x = 10,
// b.x = 30 and b.w = 15 give 27.
int CentreOf(const FaceRectXYWH& a, const FaceRectXYWH& b) { return (a.x + b.x + b.w) / 2; }

void DrawMainDisplay(QPainter& p, const Theme& t, const Labels& words) {
  const QRect display = R(region::MediaPicture);
  // The well fills the whole display area, so the glass has to follow it and the colon and
  // captions have to follow the glass.
  DrawWell(p, display, 3, t);
  DrawGlass(p, display, t);
  const auto& d = region::TimeDigits;
  DrawColon(p, (d[1].x + d[1].w + d[2].x) / 2, d[0].y, t.lit);
  PrintRow(p, PixelFace::Display5x7, {{CentreOf(d[0], d[1]), words.minutes}, {CentreOf(d[2], d[3]), words.seconds}},
           d[0].y + d[0].h + 2, t, &t.dim);
  auto rowLegend = [&](const FaceRectXYWH& place, int labelX, const QString& text) {
    // The offset of 2 rows is the one the status sprites use for their text, which puts legend and
    // value on one line.
    const int x = display.left() + 9, y = place.y + 2;
    DrawPixelText(p, PixelFace::Display5x7, x, y, text, t.dim);
    // A dotted leader on the bottom row of the 7-pixel letters, one dot every 3 pixels. It stops
    // short of labelX, where the status sprite begins.
    for (int dx = x + PixelTextWidth(PixelFace::Display5x7, text) + 3; dx < labelX - 3; dx += 3)
      p.fillRect(QRect(dx, y + 6, 1, 1), t.dim);
  };
  rowLegend(region::VoiceIndicator, region::VoiceIndicator.x, words.voiceRow);
  rowLegend(region::KeyIndicator, region::KeyIndicator.x, words.keyRow);
  // The 20 must match the offset used for the environment sprites in PaintAtlas.
  rowLegend(region::EnvironmentIndicator, region::EnvironmentIndicator.x + 20, words.environmentRow);
}

void DrawSliders(QPainter& p, const Theme& t, const Labels& words) {
  const QRect vol = R(region::VolumeTrack), key = R(region::KeyTrack);
  DrawTrack(p, vol, t);
  DrawTrack(p, key, t);
  // Five ticks, 10 rows apart; those with an even k are one pixel longer.
  for (int k = 0; k <= 4; ++k) p.fillRect(QRect(vol.right() + 2, vol.top() + 5 + 10 * k, k % 2 ? 2 : 3, 1), Alpha(t.ink, 150));
  // Nine ticks, as many as the key labels from -4 to 4; the middle one is the longest and reaches
  // 5 columns past key.right().
  for (int k = 0; k <= 8; ++k) p.fillRect(QRect(key.right() + 2, key.top() + 5 + 5 * k, k == 4 ? 4 : 2, 1), Alpha(t.ink, 150));
  // Each scale's name three rows under its track, on the line of the key label beside it; the
  // small face leaves air between the two tracks.
  PrintRow(p, kLabelFace, {{vol.center().x() + 1, words.volumeScale}}, vol.bottom() + 3, t);
  // For an even width QRect::center() falls on the left of the two middle columns: a track over
  // columns 0 to 9 gives 4, and the + 1 makes it 5, half the width.
  PrintRow(p, kLabelFace, {{key.center().x() + 1, words.keyScale}}, key.bottom() + 3, t);

  const QRect seek = R(region::SeekBar);
  DrawGroove(p, seek, t);
  // Eleven ticks, 26 pixels apart, the longer ones at k = 0, 5 and 10. The first stands 10 pixels
  // in, half the width of the 20-pixel note, so it marks the note's middle when the note is at the
  // left end.
  for (int k = 0; k <= 10; ++k)
    p.fillRect(QRect(seek.left() + 10 + 26 * k, seek.bottom() + 2, 1, k % 5 ? 2 : 3), Alpha(t.ink, 140));
}

void DrawPlaylist(QPainter& p, const Theme& t) {
  // A display with faint row bands; the lengths stand flush right, so no rule marks a column.
  const QRect list = R(region::PlaylistArea);
  // The frame is not extended below the list. It also covers the list area itself, so it must come
  // before the glass.
  p.fillRect(list.adjusted(-2, -2, 2, 0), t.wellDark);
  p.fillRect(QRect(list.left() - 3, list.top() - 3, list.width() + 6, 1), Alpha(QColor(0, 0, 0), 90));
  p.fillRect(QRect(list.right() + 3, list.top() - 2, 1, list.height() + 2), Alpha(t.rimLight, 110));
  DrawGlass(p, list, t);
  const QRect rows = R(region::PlaylistRows);
  // Bands lie on the second and fourth of five rows, 12 pixels each; an alpha of 10 out of 255
  // leaves them barely lighter than the glass.
  for (int i = 1; i < 5; i += 2) p.fillRect(QRect(rows.left() + 3, rows.top() + 12 * i, rows.width() - 3, 12), Alpha(t.lit, 10));
  DrawTrack(p, R(region::ScrollbarTrack), t);
}

void DrawRecorder(QPainter& p, const Theme& t, const Labels& words) {
  const auto& d = region::RecorderDigits;
  // Spans all four digits, which relies on their being ordered left to right on one row.
  const QRect recDigits(d[0].x, d[0].y, d[3].x + d[3].w - d[0].x, d[0].h);
  const QRect recFormat = R(region::RecorderFormat);
  // The glass runs to the format text's right end; its one-pixel frame and rim stay inside the
  // window's outline, which ends at face column 296. The digits need no legend (the colon and
  // the main display say what they are), which leaves the format line room of its own.
  const QRect recGlass(recDigits.left() - 3, recDigits.top() - 3, recFormat.right() + 1 - (recDigits.left() - 3),
                       recFormat.bottom() + 4 - (recDigits.top() - 3));
  // QRect::right() is left + width - 1, so the width above makes the glass end exactly at
  // recFormat.right(), and the height puts its last row three below the format text.
  DrawWell(p, recGlass, 1, t);
  DrawGlass(p, recGlass, t);
  DrawColon(p, (d[1].x + d[1].w + d[2].x) / 2, recDigits.top(), t.recLit);
  const QRect led = R(region::RecorderLed);
  // The dark lens belongs to the background; the lit one is a sprite drawn over this same place.
  DrawLed(p, led, t, false);
  Print(p, kLabelFace, led.right() + 4, led.top() + (led.height() - PixelTextHeight(kLabelFace)) / 2, words.recorder, t);
}

// Name plate and speaker grille in the free block right of the keys.
void DrawNamePlate(QPainter& p, const Theme& t, const Labels& words) {
  const QRect plate(230, 13, 60, 46);
  QFont f("DejaVu Sans", 1, QFont::Bold);
  // The pixel size replaces the point size of 1 given to the constructor, so the text does not
  // change with the platform's DPI.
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
  PrintCentred(p, kLabelFace, plate.center().x() + 1, plate.top() + 19, words.tagline, t);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Hole rows run from 42 to 54 in steps of 4. gy / 4 is then 10, 11, 12, 13, so every second row
  // is shifted by 2 pixels and the holes stand staggered.
  for (int gy = plate.top() + 29; gy <= plate.bottom() - 1; gy += 4)
    for (int gx = plate.left() + 4 + ((gy / 4) % 2) * 2; gx <= plate.right() - 3; gx += 4) {
      p.setPen(Qt::NoPen);
      // The light disc goes first, 0.4 pixels down and right, so the dark hole drawn over it
      // leaves a thin bright lip on that side.
      p.setBrush(Alpha(t.rimLight, 90));
      p.drawEllipse(QPointF(gx + 1.4, gy + 1.4), 1.2, 1.2);
      p.setBrush(t.wellDark);
      p.drawEllipse(QPointF(gx + 1, gy + 1), 1.1, 1.1);
    }
  // Switched off again because the key labels follow on the same painter.
  p.setRenderHint(QPainter::Antialiasing, false);
}

// One rule for every labelled key: its label, in the one face of printed labels, sits centred
// under the key's body, three rows under it in the column beside the sliders (on the line of
// the scale names), two under the transport keys (the track keys stand close below them). A
// column label keeps clear of the key scale's ticks.
void DrawKeyLabels(QPainter& p, const Theme& t, const Labels& words) {
  // First column to the right of the key scale's longest tick, which is 4 wide and starts one
  // column clear of the track.
  const int ticksRight = region::KeyTrack.x + region::KeyTrack.w + 5;
  const std::pair<int, QString> keys[] = {
      {ID_BTN_REPEAT, words.repeat}, {ID_BTN_MUTE, words.mute},         {ID_BTN_VOICE, words.voice},
      {ID_BTN_ENVIRONMENT, words.environment}, {ID_BTN_PLAY, words.play}, {ID_BTN_PAUSE, words.pause},
      {ID_BTN_STOP, words.stop},     {ID_BTN_PREV, words.previous},   {ID_BTN_BACKWARD, words.backward},
      {ID_BTN_FORWARD, words.forward}, {ID_BTN_NEXT, words.next},
  };
  for (const auto& [id, text] : keys) {
    // The id's distance from ID_BTN_POWER is the index, so ButtonLayout must list the keys in id
    // order, starting with that one.
    const QRect body = ButtonBody(ButtonLayout[size_t(id - ID_BTN_POWER)]);
    // Keys whose body starts left of the play key's rectangle belong to the column beside the
    // sliders.
    const bool column = body.left() < ButtonLayout[ID_BTN_PLAY - ID_BTN_POWER].x;
    int x = body.left() + (body.width() - PixelTextWidth(kLabelFace, text)) / 2;
    // Leaves four empty columns after the ticks; a long word therefore moves right instead of
    // staying centred.
    if (column) x = std::max(x, ticksRight + 4);
    Print(p, kLabelFace, x, body.bottom() + (column ? 3 : 2), text, t);
  }
}

// Everything of the face band except the buttons: the surface, displays, grooves and legends.
QImage PaintFaceBackground(const Theme& t, const Labels& words) {
  QImage img = PaintFaceGround(t);
  QPainter p(&img);
  DrawMainDisplay(p, t, words);
  DrawSliders(p, t, words);
  DrawPlaylist(p, t);
  DrawRecorder(p, t, words);
  DrawNamePlate(p, t, words);
  DrawKeyLabels(p, t, words);
  return img;
}

}  // namespace

QImage PaintFaceGround(const Theme& t) {
  // The surface fills every pixel, and the bevel's translucent lines then tint it, so the two
  // cannot change places.
  QImage img = MakeSurface(t);
  QPainter p(&img);
  DrawOutlineBevel(p, t);
  return img;
}

QImage PaintAtlas(const Theme& t, const Labels& words) {
  // Kept free of keys, so a pressed key is painted over bare panel and not over its released
  // picture.
  const QImage background = PaintFaceBackground(t, words);
  QImage atlas(kAtlasWidth, kAtlasHeight, QImage::Format_RGB32);
  // Gives a defined colour to the areas that neither the face nor a sprite cell covers.
  atlas.fill(t.fill);
  QPainter p(&atlas);
  p.drawImage(0, 0, background);
  for (const ButtonRow& b : ButtonLayout) DrawButton(p, b, t, false);

  // Each sprite is drawn as if at its place on the face, over the face background of that
  // place, and shifted into its cell: a sprite copied opaquely onto the face then blends in.
  auto atPlace = [&](const QRect& cell, const QPoint& place, auto&& draw) {
    p.save();
    // The clip is set before the translation, so it is in atlas pixels and stops a drawing from
    // spilling into neighbouring cells.
    p.setClipRect(cell);
    // With a cell at (300, 40) and a place at (12, 20) the shift is (288, 20). Drawing code keeps
    // using face coordinates, which also keeps the rows of the glass in step.
    p.translate(cell.topLeft() - place);
    // Lays the background patch first; draw() then paints over it.
    p.drawImage(QRect(place, cell.size()), background, QRect(place, cell.size()));
    draw();
    p.restore();
  };

  for (const ButtonRow& b : ButtonLayout)
    atPlace(QRect(b.atlasX, b.atlasY, b.w, b.h), QPoint(b.x, b.y), [&] { DrawButton(p, b, t, true); });

  // A thumb's atlas cell, the track whose colours lie behind it, and the two flags passed to
  // DrawKnob.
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
    // Half-way down the track, away from the dark first row and light last row, which would
    // otherwise be copied along with the thumb.
    const QPoint place(th.track.x, th.track.y + th.track.h / 2 - sprite::kThumbSize / 2);
    atPlace(R(th.cell), place, [&] { DrawKnob(p, QRect(place, QSize(sprite::kThumbSize, sprite::kThumbSize)), t, th.held, th.scroll); });
  }

  for (int d = 0; d < 10; ++d) {
    // All ten digits are drawn at the first digit's place. They fit the other places because glass
    // colour depends on the row, which requires the digit places to share one y.
    const QPoint timePlace(region::TimeDigits[0].x, region::TimeDigits[0].y);
    atPlace(R(sprite::TimeDigit(d)), timePlace, [&] { DrawDigit(p, QRectF(timePlace, QSizeF(15, 20)), d, t.lit, t); });
    const QPoint recPlace(region::RecorderDigits[0].x, region::RecorderDigits[0].y);
    atPlace(R(sprite::RecorderDigit(d)), recPlace, [&] { DrawDigit(p, QRectF(recPlace, QSizeF(15, 20)), d, t.recLit, t); });
  }

  // Starts at the middle of the bar, clear of the shaded columns at the groove's ends.
  const QPoint notePlace(region::SeekBar.x + region::SeekBar.w / 2, region::SeekBar.y);
  for (int f = 0; f < sprite::kNoteFrames; ++f) {
    atPlace(R(sprite::SeekNote(f)), notePlace, [&] { DrawNote(p, QRectF(notePlace, QSizeF(20, 17)), f, t, false); });
    atPlace(R(sprite::SeekNoteHeld(f)), notePlace, [&] { DrawNote(p, QRectF(notePlace, QSizeF(20, 17)), f, t, true); });
  }

  // Status labels, each drawn for the display place the status panel copies it to.
  const PixelFace F = PixelFace::Display5x7;
  // Passes the face position on to the drawing code, so offsets such as o.x() + 14 count from the
  // cell's top left corner.
  auto label = [&](const FaceRectXYWH& cell, QPoint place, auto&& draw) { atPlace(R(cell), place, [&] { draw(place); }); };
  const QPoint repeatAt(region::RepeatIndicator.x, region::RepeatIndicator.y);
  // States 1, 2 and 3 are repeat one, repeat all and shuffle; no cell is drawn for 0.
  label(sprite::RepeatLabel(1), repeatAt, [&](QPoint o) {
    DrawLoopArt(p, o.x() + 2, o.y() + 2, t.lit);
    DrawPixelText(p, F, o.x() + 14, o.y() + 2, words.repeatOne, t.lit);
  });
  label(sprite::RepeatLabel(2), repeatAt, [&](QPoint o) {
    DrawLoopArt(p, o.x() + 2, o.y() + 2, t.lit);
    DrawPixelText(p, F, o.x() + 14, o.y() + 2, words.repeatAll, t.lit);
  });
  label(sprite::RepeatLabel(3), repeatAt, [&](QPoint o) {
    DrawShuffleArt(p, o.x() + 2, o.y() + 2, t.lit);
    DrawPixelText(p, F, o.x() + 14, o.y() + 2, words.shuffle, t.lit);
  });
  label(sprite::MuteLabel, QPoint(region::MuteIndicator.x, region::MuteIndicator.y), [&](QPoint o) {
    DrawPixelArt(p, o.x() + 2, o.y() + 2, {"...#", "..##", "####", "####", "####", "..##", "...#"}, t.warn);
    // The little cross only where the word leaves room for it.
    const bool cross = 14 + PixelTextWidth(F, words.muted) <= sprite::MuteLabel.w - 1;
    // In a cell 40 wide, a word of 25 pixels still fits with the cross (14 + 25 = 39), while one
    // of 26 drops the cross and starts at 8.
    if (cross) DrawPixelArt(p, o.x() + 7, o.y() + 4, {"#.#", ".#.", "#.#"}, t.warn);
    DrawPixelText(p, F, o.x() + (cross ? 14 : 8), o.y() + 2, words.muted, t.warn);
  });
  const QPoint voiceAt(region::VoiceIndicator.x, region::VoiceIndicator.y);
  label(sprite::VoiceOnLabel, voiceAt, [&](QPoint o) {
    DrawPixelArt(p, o.x() + 4, o.y() + 2, {"......#", ".....##", "#...##.", "##.##..", ".###...", "..#....", "......."}, t.lit);
    DrawPixelText(p, F, o.x() + 13, o.y() + 2, words.voiceOn, t.lit);
  });
  label(sprite::VoiceOffLabel, voiceAt, [&](QPoint o) {
    DrawPixelArt(p, o.x() + 1, o.y() + 2, {"#...#", "##.##", ".###.", "..#..", ".###.", "##.##", "#...#"}, t.dim);
    DrawPixelText(p, F, o.x() + 9, o.y() + 2, words.voiceOff, t.dim);
  });
  const QPoint keyAt(region::KeyIndicator.x, region::KeyIndicator.y);
  for (int k = -4; k <= 4; ++k) {
    label(sprite::KeyLabel(k), keyAt, [&](QPoint o) {
      const QString text = k > 0 ? QString("+%1").arg(k) : k < 0 ? QString("-%1").arg(-k) : QString("0");
      // Set flush right at column 28, so the digits stay in line whether or not a sign stands
      // before them.
      DrawPixelText(p, F, o.x() + 28 - PixelTextWidth(F, text), o.y() + 2, text, t.lit);
    });
  }
  const auto& environments = words.environments;
  // The environment label lands 20 pixels into its indicator place.
  const QPoint envAt(region::EnvironmentIndicator.x + 20, region::EnvironmentIndicator.y);
  for (int e = 0; e < 4; ++e) {
    label(sprite::EnvironmentLabel(e), envAt, [&](QPoint o) {
      // Flush right at column 68. A word wider than that would start left of the cell and lose its
      // beginning to the clip.
      DrawPixelText(p, F, o.x() + 68 - PixelTextWidth(F, environments[e]), o.y() + 2, environments[e], t.lit);
    });
  }
  const QPoint stateAt(region::PlayStateIndicator.x, region::PlayStateIndicator.y);
  // The state label reuses the word printed under the key, so the two agree in every language.
  label(sprite::PlayingLabel, stateAt, [&](QPoint o) { DrawPlayStateLabel(p, o, false, words.play, t); });
  label(sprite::PausedLabel, stateAt, [&](QPoint o) { DrawPlayStateLabel(p, o, true, words.pause, t); });
  label(sprite::RecorderLedLit, QPoint(region::RecorderLed.x, region::RecorderLed.y),
        [&](QPoint o) { DrawLed(p, QRect(o, QSize(region::RecorderLed.w, region::RecorderLed.h)), t, true); });
  // Finishes painting before the image is handed out.
  p.end();
  return atlas;
}

// All coordinates below are on a 64-unit grid that the scale maps to the wanted size: 128 pixels
// doubles them. It uses the first theme, the one --atlas draws, and leaves the area around the
// rounded body transparent.
QImage PaintIcon(int size) {
  const Theme& t = Themes().front();
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.scale(size / 64.0, size / 64.0);
  // The gradient runs from 4 to 60, the body's full height once the 2-unit outline, half of it
  // outside the rectangle, is counted.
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
  // The light fades to nothing 16 units from the centre; the ellipse it fills ends 13 above and
  // below, which keeps it inside the glass.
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
    // The gradient covers rows 46 to 54, the height of the keys, which start at 10, 22 and 34.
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
  // The round mark stands on the bare body to the right of the third key, which ends at 44.
  p.drawEllipse(QPointF(50, 50), 3.6, 3.6);
  return img;
}

}  // namespace atlasgen
