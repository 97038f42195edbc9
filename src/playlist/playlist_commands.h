// The playlist commands of the face: Open media file, Add, Remove, Clear, Load and Save (the .pla
// file), with MeasureDuration, the length of a path as Add and Load measure it. The dialogs come
// in through PlaylistDialogs, so tests drive the commands with chosen paths.
//
// Threading: UI thread only; the dialogs are modal and the timer keeps running behind them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "playback/player_ports.h"

namespace quimbo {

class Transport;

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
  // Measuring `total` files, before each one with how many are done: false when the user has
  // cancelled (what was added so far stays). MeasuringDone ends it.
  virtual bool MeasuringProgress(int done, int total) = 0;
  virtual void MeasuringDone() = 0;
};

class PlaylistCommands {
 public:
  // `probe` measures a media file in seconds (the measuring player; 0: no length).
  // `displayRefresh` is the time display's: Open sets it.
  PlaylistCommands(const PlayerContext& context, Transport& transport, PlaylistDialogs& dialogs,
                   std::function<double(const std::string&)> probe, bool& displayRefresh)
      : c_(context), transport_(transport), dialogs_(dialogs), probe_(std::move(probe)),
        displayRefresh_(displayRefresh) {}

  void OpenMediaFile();
  void AddToPlaylist();
  void RemoveFromPlaylist();
  void ClearPlaylist();
  void LoadPlaylistFile();
  void SavePlaylistFile();

  // Files and folders dropped on the face: files join as Add adds them, a folder adds its files
  // (sorted by name, not its subfolders), and a dropped .pla file is loaded instead.
  void AddDropped(const std::vector<std::string>& paths);
  // Load without the dialog: the list is emptied, then filled from the file.
  void LoadPlaylistFrom(const std::string& path);

  // A CD track's MSF length from the player's CD device (opened for it, and closed again unless
  // a CD track is the current source), a media file's seconds from the probe; 0 when neither
  // knows a length.
  double MeasureDuration(const std::string& path);

 private:
  // Measures each path in order and appends those with a length, while the user lets it go on.
  void AppendMeasured(const std::vector<std::string>& paths);

  PlayerContext c_;
  Transport& transport_;
  PlaylistDialogs& dialogs_;
  std::function<double(const std::string&)> probe_;
  bool& displayRefresh_;
};

}  // namespace quimbo
