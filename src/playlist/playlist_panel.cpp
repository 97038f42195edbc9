// Threading: UI thread only (see playlist_panel.h).
#include "playlist/playlist_panel.h"

#include <QColor>
#include <QFile>
#include <QFontMetrics>
#include <QRect>

#include <algorithm>
#include <cstdio>

#include "face/layout.h"
#include "playlist/item_name.h"
#include "playlist/playlist.h"

namespace quimbo {

namespace {

constexpr int kRows = 5;
constexpr int kRowHeight = 12;
constexpr int kRowsTop = 165;
constexpr QRect kTextArea(10, 165, 130, 60);
constexpr QRect kTrack(150, 160, 10, 70);
constexpr QRect kTitleStrip(20, 20, 110, 15);
const QColor kTextColour(0, 255, 100);
const QColor kCurrentColour(255, 0, 0);
const QColor kSelectedBackground(255, 255, 255);

void Restore(const DrawingPass& pass, QRect r) { pass.surface.Blit(pass.atlas, r, r.topLeft()); }

}  // namespace

std::string FormatDuration(const PlayItem& item) {
  const ItemLength len = LengthOf(item);
  char text[32];
  std::snprintf(text, sizeof text, "%d%d:%d%d", len.minutes / 10, len.minutes % 10, len.seconds / 10,
                len.seconds % 10);
  return text;
}

RowCells LayOutRow(const QFont& font, int y, const QString& name, const QString& length) {
  constexpr int kLeft = 14, kRight = 136, kGap = 4;
  const QFontMetrics metrics(font);
  RowCells cells;
  const int lengthWidth = metrics.horizontalAdvance(length);
  cells.lengthCell = QRect(kRight - lengthWidth, y, lengthWidth, kRowHeight);
  cells.nameCell = QRect(kLeft, y, std::max(0, cells.lengthCell.left() - kGap - kLeft), kRowHeight);
  cells.name = metrics.elidedText(name, Qt::ElideRight, cells.nameCell.width());
  return cells;
}

QRect RowHighlight(int y) { return QRect(12, y, 126, kRowHeight); }

int ScrollThumbOffset(int top, int count) { return count >= 2 ? top * 60 / (count - 1) : 0; }

void PlaylistPanel::DrawPlaylistPanel(const DrawingPass& pass) {
  const Playlist& list = playlist_;
  const int n = list.ItemCount();
  Restore(pass, kTrack);
  const FaceRectXYWH thumb = dragMode_ == DragMode::kScrollbar ? sprite::ScrollThumbHeld : sprite::ScrollThumb;
  pass.surface.Blit(pass.atlas, QRect(thumb.x, thumb.y, thumb.w, thumb.h),
                    QPoint(kTrack.x(), kTrack.y() + ScrollThumbOffset(list.topIndex, n)));
  if (n != lastDrawnCount) {
    Restore(pass, kTextArea);
    // Only an emptied list with nothing heard leaves an old title there: the time display, drawn
    // just before, writes the strip afresh at every pass otherwise, and a list that grows over
    // many passes (items joining as they are measured) would have its title wiped at each.
    if (player_.DisplayStripShown() && n == 0 && !list.detached) Restore(pass, kTitleStrip);
    lastDrawnCount = n;
  }
  if (n == 0) return;
  const int rows = std::min(kRows, n - list.topIndex);
  // The rows go back to the skin before every draw: their text has smoothed edges, and drawing
  // it again over itself each tick would thicken them.
  Restore(pass, kTextArea);
  lastDrawnTop = list.topIndex;
  for (int i = 0; i < rows; ++i) {
    const int k = list.topIndex + i;
    const PlayItem& item = list.ItemAt(k);
    const int y = kRowsTop + kRowHeight * i;
    const QColor& colour = k == list.PlayingRow() ? kCurrentColour : kTextColour;
    const QString length = QString::fromStdString(FormatDuration(item));
    const QString name = ItemName(item);
    const RowCells cells = LayOutRow(pass.fonts.panelFont, y, name, length);
    // The picked row is highlighted whole, across the name, the gap and the length.
    if (k == list.selectedIndex) pass.surface.Fill(RowHighlight(y), kSelectedBackground);
    pass.surface.TextOut(pass.fonts.panelFont, colour, cells.nameCell, cells.nameCell.topLeft(), cells.name);
    pass.surface.TextOut(pass.fonts.panelFont, colour, cells.lengthCell, cells.lengthCell.topLeft(), length);
  }
}

bool PlaylistPanel::ScrollbarZoneClick(const DrawingPass&, int x, int y) {
  Playlist& list = playlist_;
  const int n = list.ItemCount();
  if (n == 0) return false;
  const int offset = ScrollThumbOffset(list.topIndex, n);
  const bool onThumb = x >= 150 && x <= 159 && y >= 160 + offset && y <= 169 + offset;
  const int d = std::min(y - 160, 60);
  list.ScrollTo(d * (n - 1) / 60);
  return onThumb;
}

void PlaylistPanel::ScrollbarDragMove(const DrawingPass&, int, int y) {
  Playlist& list = playlist_;
  const int d = std::clamp(y - 165, 0, 60);
  list.ScrollTo(list.Empty() ? 0 : d * (list.ItemCount() - 1) / 60);
}

void PlaylistPanel::ScrollRows(int rows) { playlist_.ScrollTo(playlist_.topIndex + rows); }

int PlaylistPanel::RowAt(int y) const { return playlist_.topIndex + (y - kRowsTop) / kRowHeight; }

void PlaylistPanel::PlaylistZoneClick(const DrawingPass& pass, int, int y) {
  Playlist& list = playlist_;
  if (list.Empty()) return;
  const int r = RowAt(y);
  if (r < 0 || r >= list.ItemCount()) return;
  list.SelectRow(r);
  Restore(pass, kTextArea);
}

void PlaylistPanel::PlaylistZoneDoubleClick(const DrawingPass&, int x, int y) {
  Playlist& list = playlist_;
  if (!kHotZones[kZonePlaylistRows].Contains(x, y) || list.Empty()) return;
  const int r = RowAt(y);
  if (r < 0 || r >= list.ItemCount()) return;
  list.PickAndMakeCurrent(r);
  player_.StartCurrentItem();
}

void PlaylistPanel::ClearItems() {
  playlist_.ClearItems();
  playlist_.KeepIndicesInRange();
}

}  // namespace quimbo
