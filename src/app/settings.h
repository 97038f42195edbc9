// The settings kept between runs: section [Settings] of quimbo.ini in the user's configuration
// folder, as the SettingsSection its owners read and write key by key. A save is BeginSave, the
// owners' writes, EndSave; Check_Audio_CD and CD_Drive are never written, only a person puts them
// into the file. Plain logic over the profile layer, UI thread only.
#pragma once

#include <string>

#include "platform/profile/settings_section.h"

namespace quimbo {

// $XDG_CONFIG_HOME/quimbo/quimbo.ini, or ~/.config/quimbo/quimbo.ini when that is unset, empty
// or not an absolute path. Bytes, as the file system takes them.
std::string SettingsPath();

// Takes, for the rest of the process, the advisory lock on the settings file's folder that lets
// one program at a time own the settings. False when another program holds it: Save
// then writes nothing, so a second program started on its own cannot clobber the first's file.
// A folder that cannot be made or opened leaves the settings as they always were.
bool LockSettings();
// False once LockSettings found another program owning the settings (and what it keeps).
bool OwnsSettings();

class CSettings final : public SettingsSection {
 public:
  // Before the reads of a start-up: a settings file that is a FIFO, a device or huge reads as
  // none (the profile layer refuses it), and this says so on stderr once.
  void BeginLoad() const;
  // Read from the file at SettingsPath(); a missing file or key gives the fallback.
  int32_t ReadInt(const char* key, int32_t fallback) const override;
  std::string ReadString(const char* key) const override;
  bool HasKey(const char* key) const override;
  // Each write changes or adds its key and keeps every other byte of the file. After the first
  // failure of a save the later writes of that save are skipped.
  void WriteInt(const char* key, int32_t value) override;
  void WriteString(const char* key, const std::string& value) override;

  // A save: BeginSave makes the folder; EndSave answers whether every write went through, and
  // says on stderr once when one did not (the old file stays as it was). Without the lock
  // another program holds (LockSettings), nothing is written.
  void BeginSave();
  bool EndSave();

 private:
  bool saving_ok_ = true;
};

}  // namespace quimbo
