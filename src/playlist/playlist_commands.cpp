// Threading: UI thread only (see playlist_commands.h).
#include "playlist/playlist_commands.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "playback/cd_audio.h"
#include "playback/transport.h"
#include "playlist/pla_file.h"
#include "playlist/playlist.h"

namespace quimbo {

double PlaylistCommands::MeasureDuration(const std::string& path) {
  if (!IsCdTrack(path)) return probe_(path);
  CdAudio& cd = c_.cd;
  if (cd.DeviceId() == 0) cd.OpenCdDevice();
  if (cd.DeviceId() == 0) return 0.0;
  const double duration = cd.QueryTrackLength(static_cast<uint32_t>(TrackNumber(path)) & 0xFF);
  if (!c_.state.cdMode) cd.CloseCdDevice();
  return duration;
}

void PlaylistCommands::OpenMediaFile() {
  PlayerState& s = c_.state;
  Playlist& list = c_.playlist;
  if (const std::optional<std::string> chosen = dialogs_.OpenMediaFile()) {
    const std::string& path = *chosen;
    s.cdMode = IsCdTrack(path);
    double duration = 0.0;
    if (s.cdMode) {
      c_.mediaPlayer.Stop();
      c_.mediaPlayer.SetCurrentPosition(0);
      if (c_.cd.DeviceId() == 0) c_.cd.OpenCdDevice();
      if (c_.cd.DeviceId() != 0) {
        const uint32_t track = static_cast<uint32_t>(TrackNumber(path)) & 0xFF;
        const uint32_t length = c_.cd.QueryTrackLength(track);
        duration = length;
        c_.cd.PlayCdRange(Tmsf(track, 0, 0, 0), TrackEnd(track, length));
      }
      c_.cdLine.ApplyVolumeToCdLine();
      c_.cdLine.ApplyMuteToCdLine();
    } else {
      if (c_.cd.DeviceId() != 0) c_.cd.CloseCdDevice();
      c_.mediaPlayer.SetFileName(path);
      duration = probe_(path);
    }
    list.ClearItems();
    list.AppendItem({path, duration});
    list.ResetIndices();
    s.cdPaused = false;
  }
  // Cancelled or not, the picture and the display follow the source.
  if (s.cdMode) {
    c_.mediaPlayer.ShowWindow(false);
    s.videoHidden = true;
  } else {
    transport_.SyncVideoWindow();
  }
  displayRefresh_ = true;
  list.restartFromFirst = false;
}

void PlaylistCommands::AppendMeasured(const std::vector<std::string>& paths) {
  const int total = static_cast<int>(paths.size());
  for (int i = 0; i < total; ++i) {
    if (!dialogs_.MeasuringProgress(i, total)) break;
    const std::string& path = paths[static_cast<size_t>(i)];
    if (path.empty()) continue;
    const double duration = MeasureDuration(path);
    if (duration > 0.0) c_.playlist.AppendItem({path, duration});
  }
  dialogs_.MeasuringDone();
}

void PlaylistCommands::AddToPlaylist() { AppendMeasured(dialogs_.AddFiles()); }

void PlaylistCommands::RemoveFromPlaylist() { c_.playlist.RemoveSelectedItem(); }

void PlaylistCommands::ClearPlaylist() { c_.playlist.ClearList(); }

void PlaylistCommands::LoadPlaylistFile() {
  if (const std::optional<std::string> chosen = dialogs_.LoadPlaylistFile()) LoadPlaylistFrom(*chosen);
}

void PlaylistCommands::LoadPlaylistFrom(const std::string& path) {
  Playlist& list = c_.playlist;
  list.ClearItems();
  list.ResetIndices();
  std::string bytes;
  const int error = ReadWholeFile(path, bytes);
  // What was read before a failure stays loaded.
  AppendMeasured(ParsePlaylistEntries(bytes));
  if (error != 0) dialogs_.FileError(path, error, false);
}

void PlaylistCommands::AddDropped(const std::vector<std::string>& paths) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      std::vector<std::string> inFolder;
      for (const fs::directory_entry& entry : fs::directory_iterator(path, ec)) {
        if (entry.is_regular_file(ec)) inFolder.push_back(entry.path().string());
      }
      std::sort(inFolder.begin(), inFolder.end());
      files.insert(files.end(), inFolder.begin(), inFolder.end());
      continue;
    }
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (extension == ".pla") {
      AppendMeasured(files);
      files.clear();
      LoadPlaylistFrom(path);
      continue;
    }
    files.push_back(path);
  }
  AppendMeasured(files);
}

void PlaylistCommands::SavePlaylistFile() {
  if (c_.playlist.Empty()) return;
  const std::optional<std::string> chosen = dialogs_.SavePlaylistFile();
  if (!chosen) return;
  if (const int error = WriteFileReplacing(*chosen, SerializePlaylist(c_.playlist))) {
    dialogs_.FileError(*chosen, error, true);
  }
}

}  // namespace quimbo
