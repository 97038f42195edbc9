// The settings kept between runs: section [Settings] of quimbo.ini in the user's configuration
// folder. Load reads every key with its default and brings edited values into their ranges;
// Save writes the six keys the program owns and never Check_Audio_CD, which only a person puts
// into the file. Plain logic over the profile layer, UI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

#include "face/states.h"

namespace quimbo {

struct SettingsValues {
  RepeatMode repeatMode = RepeatMode::kNone;  // Repeat: 0 to 3
  bool mute = false;
  int32_t volume = 0;      // hundredths of a decibel, -3000 to 0
  int32_t positionX = 150;
  int32_t positionY = 150;
  bool checkAudioCd = false;  // the CD polling switch; read only
  std::string cdDrive;        // CD_Drive: a device node or a BIN/CUE image; empty: the default drive; read only
  QString skinFile;           // empty: the built-in skin
  std::string outputDevice;   // Output_Device: the card's playback device by name; empty: the default
};

// $XDG_CONFIG_HOME/quimbo/quimbo.ini, or ~/.config/quimbo/quimbo.ini when that is unset, empty
// or not an absolute path. Bytes, as the file system takes them.
std::string SettingsPath();

// Takes, for the rest of the process, the advisory lock on the settings file's folder that lets
// one program at a time own the settings. False when another program holds it: Save
// then writes nothing, so a second program started on its own cannot clobber the first's file.
// A folder that cannot be made or opened leaves the settings as they always were.
bool LockSettings();

class CSettings {
 public:
  // The values in the file at SettingsPath(), each key's default where it is missing.
  SettingsValues Load() const;
  // Writes Repeat, Mute, Volume, Position_X, Position_Y and Skin_File, in that order, making the
  // folder first; then Output_Device when one is chosen or the file has the key. On failure one line goes to stderr and false comes back; the old file stays.
  // Without the lock another program holds (LockSettings), nothing is written.
  bool Save(const SettingsValues& values) const;
};

}  // namespace quimbo
