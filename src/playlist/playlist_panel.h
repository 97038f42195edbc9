// The playlist panel at the lower left of the face: five rows (name and length) beside a narrow
// scrollbar, drawn by the timer pass; a press on a row picks it, a double-click plays it, a press
// or drag on the scrollbar scrolls. The panel also carries the playlist commands of its buttons.
// Owned by the view, which calls the painter from the timer pass, the zone operations from the
// pointer router and the commands from its command table.
//
// Threading: UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "face/drawing_pass.h"
#include "face/states.h"
#include "playlist/item_player.h"
#include "playlist/playlist_commands.h"

namespace quimbo {

class Playlist;
struct PlayItem;

// "mm:ss" of an item's length ("%d%d:%d%d": 125:00 for 7500 s).
std::string FormatDuration(const PlayItem& item);
// Where a row's text goes: the length whole and flush right, ending where the old length cell
// ended (x 136), the name from x 14 up to a gap before it, ended with an ellipsis when it does
// not fit there.
struct RowCells {
  QRect nameCell;
  QString name;
  QRect lengthCell;
};
RowCells LayOutRow(const QFont& font, int y, const QString& name, const QString& length);
// The picked row's highlight for the row at `y`: the whole row inside the panel's glass, a little
// wider than the text cells on both sides.
QRect RowHighlight(int y);
// The scrollbar thumb's offset (0..60) for `top` in a list of `count` items.
int ScrollThumbOffset(int top, int count);

class PlaylistPanel {
 public:
  // `dragMode` is the pointer router's: kScrollbar while the scrollbar thumb is dragged.
  PlaylistPanel(Playlist& playlist, ItemPlayer& player, const DragMode& dragMode, PlaylistDialogs& dialogs,
                bool& displayRefresh)
      : playlist_(playlist), player_(player), dragMode_(dragMode),
        commands(playlist, player, dialogs, displayRefresh) {}

  // Painter of the timer pass.
  void DrawPlaylistPanel(const DrawingPass& pass);

  // Zone operations. ScrollbarZoneClick answers whether the press lies on the thumb.
  bool ScrollbarZoneClick(const DrawingPass& pass, int x, int y);
  void ScrollbarDragMove(const DrawingPass& pass, int x, int y);
  void PlaylistZoneClick(const DrawingPass& pass, int x, int y);
  void PlaylistZoneDoubleClick(const DrawingPass& pass, int x, int y);
  // The wheel: the list moves by `rows` (+ down the list), held to its ends.
  void ScrollRows(int rows);

  // Command cases.
  void OpenMediaFile() { commands.OpenMediaFile(); }
  void AddToPlaylist() { commands.AddToPlaylist(); }
  void RemoveFromPlaylist() { commands.RemoveFromPlaylist(); }
  void ClearPlaylist() { commands.ClearPlaylist(); }
  void LoadPlaylistFile() { commands.LoadPlaylistFile(); }
  void SavePlaylistFile() { commands.SavePlaylistFile(); }

  // Tear-down: the list's items go.
  void ClearItems();

  // What the last draw saw.
  int lastDrawnCount = 0;
  int lastDrawnTop = 0;

 private:
  int RowAt(int y) const;

  Playlist& playlist_;
  ItemPlayer& player_;
  const DragMode& dragMode_;

 public:
  PlaylistCommands commands;
};

}  // namespace quimbo
