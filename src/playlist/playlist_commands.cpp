// Threading: UI thread only (see playlist_commands.h).
#include "playlist/playlist_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "playlist/dropped_names.h"
#include "playlist/list_formats.h"
#include "playlist/pla_file.h"
#include "playlist/playlist.h"

namespace quimbo {

namespace {
// Drops the entries that name no regular file (CD tracks are the drive's to answer).
void SkipMissing(ListEntries& entries) {
  std::vector<std::string> kept;
  for (std::string& path : entries.paths) {
    struct stat info {};
    if (IsCdTrack(path) || (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))) {
      kept.push_back(std::move(path));
    } else {
      entries.skipped.push_back(PrintableEntry(path) + ": not a readable file");
    }
  }
  entries.paths = std::move(kept);
}
}  // namespace

void PlaylistCommands::OpenMediaFile() {
  Playlist& list = playlist_;
  if (const std::optional<std::string> chosen = dialogs_.OpenMediaFile()) {
    const double duration = MeasureDuration(*chosen);
    list.ClearItems();
    list.AppendItem({*chosen, duration, player_.MeasuredTitle()});
    list.ResetIndices();
    player_.StartCurrentItem();
  } else {
    player_.ShowSourcePicture();  // cancelled: the picture and the display still follow the source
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
    if (duration > 0.0) playlist_.AppendItem({path, duration, player_.MeasuredTitle()});
  }
  dialogs_.MeasuringDone();
}

void PlaylistCommands::AddToPlaylist() { AppendMeasured(dialogs_.AddFiles()); }

// A sound that plays on while the list changes under it is the detached item (see playlist.h).
void PlaylistCommands::DetachHeldSound() {
  if (player_.HoldsSound()) playlist_.DetachCurrent();
}

void PlaylistCommands::RemoveFromPlaylist() {
  if (playlist_.selectedIndex >= 0 && playlist_.selectedIndex == playlist_.currentIndex) DetachHeldSound();
  playlist_.RemoveSelectedItem();
}

void PlaylistCommands::ClearPlaylist() {
  DetachHeldSound();
  playlist_.ClearList();
}

void PlaylistCommands::LoadPlaylistFile() {
  if (const std::optional<std::string> chosen = dialogs_.LoadPlaylistFile()) LoadPlaylistFrom(*chosen);
}

void PlaylistCommands::LoadPlaylistFrom(const std::string& path) {
  Playlist& list = playlist_;
  DetachHeldSound();
  list.ClearItems();
  list.ResetIndices();
  std::string bytes;
  const int error = ReadWholeFile(path, bytes);
  // What was read before a failure stays loaded.
  const ListFormat format = DetectListFormat(path, bytes);
  ListEntries entries = ParseList(format, bytes, ListFolder(path));
  bytes = std::string();
  // Another player's list names files that may be gone: each is said once, and not measured.
  if (format != ListFormat::kPla) SkipMissing(entries);
  LogSkipped(path, entries.skipped);
  AppendMeasured(entries.paths);
  if (error != 0) dialogs_.FileError(path, error, false);
}

void PlaylistCommands::AddDropped(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const DroppedName& name : ExpandDroppedNames(paths)) {
    if (name.folder) continue;
    if (name.list) {
      AppendMeasured(files);
      files.clear();
      LoadPlaylistFrom(name.path);
      continue;
    }
    files.push_back(name.path);
  }
  AppendMeasured(files);
}

void PlaylistCommands::SavePlaylistFile() {
  if (playlist_.Empty()) return;
  const std::optional<std::string> chosen = dialogs_.SavePlaylistFile();
  if (!chosen) return;
  if (const int error = WriteFileReplacing(*chosen, SerializeList(FormatOfName(*chosen), playlist_))) {
    dialogs_.FileError(*chosen, error, true);
  }
}

}  // namespace quimbo
