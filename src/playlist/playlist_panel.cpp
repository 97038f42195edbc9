#include "playlist/playlist_panel.h"

namespace quimbo {

void PlaylistPanel::DrawPlaylistPanel(const DrawingPass&) {}

bool PlaylistPanel::ScrollbarZoneClick(const DrawingPass&, int, int) { return false; }
void PlaylistPanel::ScrollbarDragMove(const DrawingPass&, int, int) {}
void PlaylistPanel::PlaylistZoneClick(const DrawingPass&, int, int) {}
void PlaylistPanel::PlaylistZoneDoubleClick(const DrawingPass&, int, int) {}

void PlaylistPanel::AddToPlaylist() {}
void PlaylistPanel::RemoveFromPlaylist() {}
void PlaylistPanel::ClearPlaylist() {}
void PlaylistPanel::LoadPlaylistFile() {}
void PlaylistPanel::SavePlaylistFile() {}

void PlaylistPanel::ClearItems() {}

}  // namespace quimbo
