// Threading: UI thread only (see playlist_commands.h).
#include "playlist/playlist_commands.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/base/log.h"
#include "playlist/album_cue.h"
#include "playlist/dropped_names.h"
#include "playlist/kept_list.h"
#include "playlist/list_formats.h"
#include "playlist/list_reading.h"
#include "playlist/pla_file.h"
#include "playlist/playlist.h"

namespace quimbo {

void PlaylistCommands::OpenMediaFile() {
  Playlist& list = playlist_;
  if (const std::optional<std::string> chosen = dialogs_.OpenMediaFile()) {
    if (IsPlaylistFileName(*chosen)) {
      OpenList(*chosen);
      displayRefresh_ = true;
      list.restartFromFirst = false;
      return;
    }
    player_.Loading().Cancel();  // the list becomes the one file: nothing more joins it
    const double duration = MeasureDuration(*chosen);
    list.ClearItems();
    list.AppendItem(MeasuredItem(*chosen, duration, player_.MeasuredTags()));
    list.ResetIndices();
    player_.StartCurrentItem();
  } else {
    player_.ShowSourcePicture();  // cancelled: the picture and the display still follow the source
  }
  displayRefresh_ = true;
  list.restartFromFirst = false;
}

void PlaylistCommands::AppendMeasured(std::vector<std::string> paths, LoadHooks hooks) {
  if (paths.empty()) return;
  ItemLoading& loading = player_.Loading();
  hooks.progress = [this, to = &loading](int done, int total) {
    dialogs_.MeasuringProgress(done, total, [to] { to->Cancel(); });
  };
  hooks.ended = [this, ended = std::move(hooks.ended)](bool complete) {
    dialogs_.MeasuringDone();
    if (ended) ended(complete);
  };
  hooks.skipped = [skipped = std::move(hooks.skipped)](const std::string& path) {
    if (IsCueTrackPath(path)) {
      // The sheet was read; its file or the track's place in it was not.
      log::Warning("playlist", "skipped " + PrintableEntry(path) +
                                   ": no sound in its part of its file (the file cannot be played, or the track starts past its end)");
    }
    if (skipped) skipped(path);
  };
  loading.Load(std::move(paths), std::move(hooks));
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
  player_.Loading().Cancel();  // what is still being measured would fill the list again
  DetachHeldSound();
  playlist_.ClearList();
}

void PlaylistCommands::LoadPlaylistFile() {
  if (const std::optional<std::string> chosen = dialogs_.LoadPlaylistFile()) LoadPlaylistFrom(*chosen);
}

void PlaylistCommands::LoadPlaylistFrom(const std::string& path, LoadHooks hooks) {
  Playlist& list = playlist_;
  player_.Loading().Cancel();
  DetachHeldSound();
  list.ClearItems();
  list.ResetIndices();
  int error = 0;
  // What was read before a failure stays loaded.
  ListEntries entries = ReadListExpanded(path, error);
  LogSkipped(path, entries.skipped);
  AppendMeasured(std::move(entries.paths), std::move(hooks));
  if (error != 0) dialogs_.FileError(path, error, false);
}

// Open of a list: the list becomes what it names, as a Load makes it, and its first item to
// join plays, as an opened file does.
void PlaylistCommands::OpenList(const std::string& path) {
  LoadHooks hooks;
  hooks.joined = [this, started = std::make_shared<bool>(false)](size_t) {
    if (*started) return;
    *started = true;
    playlist_.ResetIndices();  // the list's one row, as Open leaves it
    player_.StartCurrentItem();
  };
  LoadPlaylistFrom(path, std::move(hooks));
}

void PlaylistCommands::RestoreKeptList(const std::vector<std::string>& paths, int current,
                                       std::function<void(int row)> found) {
  player_.Loading().Cancel();
  playlist_.ClearItems();
  playlist_.ResetIndices();
  std::vector<std::string> skipped;
  std::vector<std::string> present;
  size_t keptCurrent = SIZE_MAX;  // the kept current item's place among `present`
  for (size_t i = 0; i < paths.size(); ++i) {
    if (NamesAFile(paths[i])) {
      if (static_cast<int>(i) == current) keptCurrent = present.size();
      present.push_back(paths[i]);
    } else if (!paths[i].empty()) {
      skipped.push_back(PrintableEntry(paths[i]) + ": not a readable file");
    }
  }
  LogSkipped(KeptListPath(), skipped);
  LoadHooks hooks;
  hooks.joined = [this, keptCurrent, found = std::move(found)](size_t source) {
    if (source == keptCurrent && found) found(playlist_.ItemCount() - 1);
  };
  AppendMeasured(std::move(present), std::move(hooks));
}

void PlaylistCommands::AddDropped(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const DroppedName& name : ExpandDroppedNames(paths)) {
    if (name.folder) continue;
    if (name.list) {
      LoadPlaylistFrom(name.path);  // it replaces the list, and ends what measures for it
      files.clear();
      continue;
    }
    files.push_back(name.path);
  }
  AppendMeasured(std::move(files));
}

void PlaylistCommands::SavePlaylistFile() {
  // What is still being measured is part of the list: a save while a long list loads must not
  // shorten it (a list saved over its own file would lose the rest).
  Playlist saved = playlist_;
  for (std::string& path : player_.Loading().Waiting()) {
    PlayItem item;
    item.path = std::move(path);
    saved.AppendItem(item);
  }
  if (saved.Empty()) return;
  const std::optional<std::string> chosen = dialogs_.SavePlaylistFile();
  if (!chosen) return;
  if (const int error = WriteFileReplacing(*chosen, SerializeList(FormatOfName(*chosen), saved))) {
    dialogs_.FileError(*chosen, error, true);
  }
}

}  // namespace quimbo
