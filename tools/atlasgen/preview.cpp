/*
 * Assembles a picture of the face in use from a finished atlas. It cuts the face band out of the
 * atlas's top left corner, copies sprites opaquely to their places, and then writes a sample
 * title, playlist and recorder format with an ordinary font. Since it reads the same cells and
 * places that the atlas painter fills, a sprite with a wrong background or offset shows up here as
 * a visible patch.
 */
#include <QFont>
#include <QPainter>

#include "face/layout.h"
#include "skin_painter.h"

namespace atlasgen {

using namespace quimbo;

QImage PaintPreview(const QImage& atlas) {
  QImage face = atlas.copy(0, 0, kFaceWidth, kFaceHeight).convertToFormat(QImage::Format_RGB32);
  QPainter p(&face);
  // Copies a cell at its own size, without scaling; x and y are face pixels.
  auto blit = [&](const FaceRectXYWH& src, int x, int y) { p.drawImage(QPoint(x, y), atlas, QRect(src.x, src.y, src.w, src.h)); };
  const int time[4] = {0, 3, 4, 7};
  for (int i = 0; i < 4; ++i) blit(sprite::TimeDigit(time[i]), region::TimeDigits[size_t(i)].x, region::TimeDigits[size_t(i)].y);
  const int rec[4] = {0, 1, 2, 9};
  for (int i = 0; i < 4; ++i) blit(sprite::RecorderDigit(rec[i]), region::RecorderDigits[size_t(i)].x, region::RecorderDigits[size_t(i)].y);
  blit(sprite::RepeatLabel(2), region::RepeatIndicator.x, region::RepeatIndicator.y);
  blit(sprite::MuteLabel, region::MuteIndicator.x, region::MuteIndicator.y);
  blit(sprite::VoiceOnLabel, region::VoiceIndicator.x, region::VoiceIndicator.y);
  blit(sprite::KeyLabel(2), region::KeyIndicator.x, region::KeyIndicator.y);
  // The atlas draws this label for the column 20 pixels into EnvironmentIndicator, so 60 has to
  // match that column for the text to line up.
  blit(sprite::EnvironmentLabel(1), 60, region::EnvironmentIndicator.y);
  blit(sprite::VolumeThumb, region::VolumeTrack.x, 50 - 30);
  blit(sprite::KeyThumbHeld, region::KeyTrack.x, 110 - 6 * 5);
  blit(sprite::ScrollThumb, region::ScrollbarTrack.x, region::ScrollbarTrack.y + 20);
  // The groove's colour changes by row only, so any x between its ends fits, but y must be that of
  // the bar.
  blit(sprite::SeekNote(1), region::SeekBar.x + 90, region::SeekBar.y);
  blit(sprite::PausedLabel, region::PlayStateIndicator.x, region::PlayStateIndicator.y);
  blit(sprite::RecorderLedLit, region::RecorderLed.x, region::RecorderLed.y);

  QFont title("DejaVu Sans");
  title.setPixelSize(12);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(region::DisplayStrip.x, region::DisplayStrip.y, region::DisplayStrip.w, region::DisplayStrip.h),
             Qt::AlignLeft | Qt::AlignTop, "Blue in Green.flac");
  QFont panel("DejaVu Sans");
  panel.setPixelSize(9);
  p.setFont(panel);
  const char* names[] = {"Track01.cda", "Blue in Green.flac", "So What.mp3", "Freddie Freeloader.ogg", "Flamenco.wav"};
  const char* lengths[] = {"04:05", "05:37", "09:22", "09:46", "09:26"};
  for (int i = 0; i < 5; ++i) {
    // Rows are 12 pixels apart, the same step as the faint bands on the playlist glass.
    const int y = region::PlaylistRows.y + 12 * i;
    const QRect name(14, y, 94, 12), length(108, y, 28, 12);
    // Filled before the text, which would otherwise vanish under the white.
    if (i == 2) p.fillRect(QRect(12, y, 126, 12), Qt::white);  // the picked row, whole
    p.setPen(i == 1 ? QColor(255, 0, 0) : QColor(0, 255, 100));
    // Elision measures with the painter's current font, so the panel font must already be set.
    p.drawText(name, Qt::AlignLeft | Qt::AlignTop, p.fontMetrics().elidedText(names[i], Qt::ElideRight, name.width()));
    p.drawText(length, Qt::AlignRight | Qt::AlignTop, lengths[i]);
  }
  p.setPen(QColor(255, 0, 0));
  const int y = region::RecorderFormat.y;
  p.drawText(QRect(220, y, 20, 10), Qt::AlignLeft | Qt::AlignTop, "S");
  p.drawText(QRect(245, y, 20, 10), Qt::AlignLeft | Qt::AlignTop, "16");
  p.drawText(QRect(265, y, 30, 10), Qt::AlignLeft | Qt::AlignTop, "44K");
  return face;
}

}  // namespace atlasgen
