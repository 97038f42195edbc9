// The playlist panel: its painter, the rows' and scrollbar's pointer operations and the playlist
// commands. Owned by the view, which calls the painter from the timer pass, the zone operations
// from the pointer router and the commands from its command table. UI thread only.
#pragma once

#include "face/drawing_pass.h"

namespace quimbo {

class PlaylistPanel {
 public:
  // Painter of the timer pass.
  void DrawPlaylistPanel(const DrawingPass& pass);

  // Zone operations. ScrollbarZoneClick answers whether the press lies on the thumb.
  bool ScrollbarZoneClick(const DrawingPass& pass, int x, int y);
  void ScrollbarDragMove(const DrawingPass& pass, int x, int y);
  void PlaylistZoneClick(const DrawingPass& pass, int x, int y);
  void PlaylistZoneDoubleClick(const DrawingPass& pass, int x, int y);

  // Command cases.
  void AddToPlaylist();
  void RemoveFromPlaylist();
  void ClearPlaylist();
  void LoadPlaylistFile();
  void SavePlaylistFile();

  // Tear-down: the list's items go.
  void ClearItems();
};

}  // namespace quimbo
