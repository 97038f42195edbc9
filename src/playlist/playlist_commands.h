// The playlist commands of the face: Open media file, Add, Remove, Clear, Load and Save (the .pla
// file), with MeasureDuration, the length of a path as Open measures it. The dialogs come in
// through PlaylistDialogs, so tests drive the commands with chosen paths. Add, Load and a drop
// hand their paths to the player's loading path (item_loading.h): the items join as they are
// measured, and Open, Clear and Load end a measuring that still runs.
//
// Threading: UI thread only; the file dialogs are modal and the timer keeps running behind them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "playlist/item_player.h"

namespace quimbo {

class Playlist;

class PlaylistDialogs {
 public:
  virtual ~PlaylistDialogs() = default;
  // Each answers nothing (nullopt, empty) when the user cancels. Paths are bytes.
  virtual std::optional<std::string> OpenMediaFile() = 0;
  virtual std::vector<std::string> AddFiles() = 0;
  virtual std::optional<std::string> LoadPlaylistFile() = 0;
  virtual std::optional<std::string> SavePlaylistFile() = 0;
  // A playlist file could not be read or written: `error` is the errno.
  virtual void FileError(const std::string& path, int error, bool writing) = 0;
  // Measuring `total` files goes on in the background, `done` of them measured so far; `cancel`
  // stops it (what was added so far stays) and may be kept until MeasuringDone ends it.
  virtual void MeasuringProgress(int done, int total, const std::function<void()>& cancel) = 0;
  virtual void MeasuringDone() = 0;
};

class PlaylistCommands {
 public:
  // `player` starts and measures items; `displayRefresh` is the time display's: Open sets it.
  PlaylistCommands(Playlist& playlist, ItemPlayer& player, PlaylistDialogs& dialogs, bool& displayRefresh)
      : playlist_(playlist), player_(player), dialogs_(dialogs), displayRefresh_(displayRefresh) {}

  // Open media file: the list becomes the chosen item, which the player starts; a chosen list
  // file (any list format, a cue sheet) is loaded as Load loads it and its first item plays.

  void OpenMediaFile();
  void AddToPlaylist();
  void RemoveFromPlaylist();
  void ClearPlaylist();
  void LoadPlaylistFile();
  void SavePlaylistFile();

  // Files and folders dropped on the face: files join as Add adds them, a folder adds its files
  // (sorted by name, not its subfolders), and a dropped .pla file is loaded instead.
  void AddDropped(const std::vector<std::string>& paths);
  // Load without the dialog: the list is emptied, then filled from the file (the lists it names
  // read in their place, list_reading.h); `hooks` hears the measuring of its entries.
  void LoadPlaylistFrom(const std::string& path, LoadHooks hooks = {});
  // The list kept from the last run (kept_list.h) as Load fills a list: missing files skipped
  // with one line each, the others measured. `found` runs with the row of the kept current item
  // when it has joined; never when it is gone.
  void RestoreKeptList(const std::vector<std::string>& paths, int current, std::function<void(int row)> found);

  // The length Open gives a path (ItemPlayer::MeasureDuration).
  double MeasureDuration(const std::string& path) { return player_.MeasureDuration(path); }
  // Measures the paths in order after any measuring that runs; those with a length join the list
  // as they are measured, with the progress dialog for a long run. `hooks` hears each one.
  void AppendMeasured(std::vector<std::string> paths, LoadHooks hooks = {});

 private:
  void DetachHeldSound();
  void OpenList(const std::string& path);

  Playlist& playlist_;
  ItemPlayer& player_;
  PlaylistDialogs& dialogs_;
  bool& displayRefresh_;
};

}  // namespace quimbo
