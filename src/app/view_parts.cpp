// The view's entry points into the parts it drives: language, settings, mixer, CD, playlist,
// transport, seek bar, effects, recorder and skin menu. Each does nothing yet and is filled in
// when its part is built. Keep each Trace line: the start-up, tear-down and dispatch tests read
// the order of these calls.
#include "app/pelorix_view.h"

#include "app/main_frame.h"
#include "playback/media_player2.h"

namespace quimbo {

// Language bundle chosen for the user's interface language; none: the program's own resources.
std::optional<ResourceModule> CPelorixView::SelectInterfaceLanguage() { return std::nullopt; }

bool CPelorixView::DiscoverMixer() {
  Trace("DiscoverMixer");
  return false;
}
void CPelorixView::ApplyVoiceLine() { Trace("ApplyVoiceLine"); }
void CPelorixView::LoadSettings() {
  Trace("LoadSettings");
  const SettingsValues values = settings.Load();
  repeatMode = values.repeatMode;
  positionX = values.positionX;
  positionY = values.positionY;
  checkAudioCd = values.checkAudioCd;
  skinFile = values.skinFile;
  mediaPlayer->SetMute(values.mute);
  mediaPlayer->SetVolume(values.volume);
}

// The frame's own position is stored, the one start-up places, so the window does not creep.
void CPelorixView::SaveSettings() {
  Trace("SaveSettings");
  SettingsValues values;
  values.repeatMode = repeatMode;
  values.mute = mediaPlayer->GetMute();
  values.volume = mediaPlayer->GetVolume();
  values.positionX = frame->x();
  values.positionY = frame->y();
  values.skinFile = skinFile;
  settings.Save(values);
}
void CPelorixView::CloseCdDevice() { Trace("CloseCdDevice"); }
void CPelorixView::CloseMixer() { Trace("CloseMixer"); }
void CPelorixView::ClearItems() { Trace("ClearItems"); }
void CPelorixView::PollCdDrive() { Trace("PollCdDrive"); }
void CPelorixView::OnEndOfStream() { Trace("OnEndOfStream"); }
void CPelorixView::OnPlayStateChange(int32_t, int32_t) {}

void CPelorixView::DrawStatusPanel() { Trace("DrawStatusPanel"); }
void CPelorixView::DrawKeyThumb() { Trace("DrawKeyThumb"); }
void CPelorixView::DrawVolumeThumb() { Trace("DrawVolumeThumb"); }
void CPelorixView::DrawSeekBar() { Trace("DrawSeekBar"); }
void CPelorixView::DrawPlaylistPanel() { Trace("DrawPlaylistPanel"); }
void CPelorixView::DrawRecorderPanel() { Trace("DrawRecorderPanel"); }

void CPelorixView::SeekZoneClick(int, int) { Trace("SeekZoneClick"); }
void CPelorixView::VolumeZoneClick(int, int) { Trace("VolumeZoneClick"); }
void CPelorixView::KeyZoneClick(int, int) { Trace("KeyZoneClick"); }
void CPelorixView::ScrollbarZoneClick(int, int) { Trace("ScrollbarZoneClick"); }
void CPelorixView::PlaylistZoneClick(int, int) { Trace("PlaylistZoneClick"); }
void CPelorixView::PlaylistZoneDoubleClick(int, int) { Trace("PlaylistZoneDoubleClick"); }
void CPelorixView::SeekDrag(int, int) { Trace("SeekDrag"); }
void CPelorixView::SeekRelease(int, int) { Trace("SeekRelease"); }
void CPelorixView::VolumeDragMove(int, int) { Trace("VolumeDragMove"); }
void CPelorixView::KeyDragMove(int, int) { Trace("KeyDragMove"); }
void CPelorixView::ScrollbarDragMove(int, int) { Trace("ScrollbarDragMove"); }

void CPelorixView::Play() { Trace("Play"); }
void CPelorixView::Pause() { Trace("Pause"); }
void CPelorixView::Stop() { Trace("Stop"); }
void CPelorixView::Repeat() { Trace("Repeat"); }
void CPelorixView::Previous() { Trace("Previous"); }
void CPelorixView::Next() { Trace("Next"); }
void CPelorixView::Forward() { Trace("Forward"); }
void CPelorixView::Backward() { Trace("Backward"); }
void CPelorixView::ToggleMute() { Trace("ToggleMute"); }
void CPelorixView::ToggleVoiceSuppression() { Trace("ToggleVoiceSuppression"); }
void CPelorixView::ToggleEnvironment() { Trace("ToggleEnvironment"); }
void CPelorixView::OpenMediaFile() { Trace("OpenMediaFile"); }
void CPelorixView::AddToPlaylist() { Trace("AddToPlaylist"); }
void CPelorixView::RemoveFromPlaylist() { Trace("RemoveFromPlaylist"); }
void CPelorixView::ClearPlaylist() { Trace("ClearPlaylist"); }
void CPelorixView::LoadPlaylistFile() { Trace("LoadPlaylistFile"); }
void CPelorixView::SavePlaylistFile() { Trace("SavePlaylistFile"); }
void CPelorixView::SelectInputSource() { Trace("SelectInputSource"); }
void CPelorixView::SaveRecordedData() { Trace("SaveRecordedData"); }
void CPelorixView::OpenAttributeDialog() { Trace("OpenAttributeDialog"); }
void CPelorixView::StartRecording() { Trace("StartRecording"); }
void CPelorixView::StopRecording() { Trace("StopRecording"); }
void CPelorixView::PlayRecording() { Trace("PlayRecording"); }
void CPelorixView::ShowSkinMenu() { Trace("ShowSkinMenu"); }
void CPelorixView::SelectBaseSkin() { Trace("SelectBaseSkin"); }
void CPelorixView::SelectSkinFile(int) { Trace("SelectSkinFile"); }

}  // namespace quimbo
