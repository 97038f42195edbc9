#include "app/settings.h"

#include <QFile>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/base/bounded_read.h"
#include "platform/profile/profile.h"
#include "platform/resources/file_names.h"

namespace quimbo {

namespace {

constexpr const char* kSection = "Settings";
constexpr int32_t kVolumeMin = -3000;
constexpr int32_t kVolumeMax = 0;

std::string ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  std::string base = (home && home[0]) ? home : "";
  if (base.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) base = pw->pw_dir;
  }
  return base + "/.config";
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// mkdir -p, private to the user as the configuration folders are.
bool MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The Repeat key's numbers; one out of range is no repeat.
RepeatMode RepeatModeOfNumber(int32_t n) {
  switch (n) {
    case 1: return RepeatMode::kItem;
    case 2: return RepeatMode::kList;
    case 3: return RepeatMode::kShuffle;
    default: return RepeatMode::kNone;
  }
}

int32_t NumberOfRepeatMode(RepeatMode mode) {
  switch (mode) {
    case RepeatMode::kNone: break;
    case RepeatMode::kItem: return 1;
    case RepeatMode::kList: return 2;
    case RepeatMode::kShuffle: return 3;
  }
  return 0;
}

// Set when another program owns the settings (see LockSettings).
bool settingsOwnedElsewhere = false;

}  // namespace

bool LockSettings() {
  const std::string folder = FolderOf(SettingsPath());
  if (!MakeFolders(folder)) return true;
  // The folder itself is locked: no file of ours joins the user's settings.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  // Held until the process ends, which lets it go however it ends.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  ::close(fd);
  settingsOwnedElsewhere = true;
  return false;
}

std::string SettingsPath() { return ConfigHome() + "/quimbo/quimbo.ini"; }

SettingsValues CSettings::Load() const {
  using profile::GetPrivateProfileIntA;
  const std::string path = SettingsPath();
  // A settings file that is a FIFO, a device or huge reads as none, with one line saying why.
  std::string bytes;
  if (const int error = files::ReadRegularFile(path, profile::kMaxFileBytes, bytes); error != 0 && error != ENOENT) {
    const std::string why = error == EFBIG ? "larger than " + std::to_string(profile::kMaxFileBytes >> 20) + " MiB"
                                           : files::ReadErrorText(error);
    std::fprintf(stderr, "quimbo: the settings file %s is not read (%s); the defaults are used\n", path.c_str(),
                 why.c_str());
  }
  SettingsValues v;
  v.repeatMode = RepeatModeOfNumber(GetPrivateProfileIntA(kSection, "Repeat", 0, path));
  v.mute = GetPrivateProfileIntA(kSection, "Mute", 0, path) != 0;
  v.volume = std::clamp(GetPrivateProfileIntA(kSection, "Volume", 0, path), kVolumeMin, kVolumeMax);
  v.positionX = GetPrivateProfileIntA(kSection, "Position_X", 150, path);
  v.positionY = GetPrivateProfileIntA(kSection, "Position_Y", 150, path);
  v.checkAudioCd = GetPrivateProfileIntA(kSection, "Check_Audio_CD", 0, path) != 0;
  v.cdDrive = profile::GetPrivateProfileStringA(kSection, "CD_Drive", "", path);
  const std::string skin = profile::GetPrivateProfileStringA(kSection, "Skin_File", "", path);
  v.skinFile = NameFromBytes(skin);  // any bytes, also a name that is no UTF-8
  v.outputDevice = profile::GetPrivateProfileStringA(kSection, "Output_Device", "", path);
  return v;
}

bool CSettings::Save(const SettingsValues& values) const {
  if (settingsOwnedElsewhere) return true;
  const std::string path = SettingsPath();
  auto number = [](int32_t n) { return std::to_string(n); };
  bool ok = MakeFolders(FolderOf(path));
  ok = ok && profile::WritePrivateProfileStringA(kSection, "Repeat", number(NumberOfRepeatMode(values.repeatMode)), path);
  ok = ok && profile::WritePrivateProfileStringA(kSection, "Mute", values.mute ? "1" : "0", path);
  ok = ok && profile::WritePrivateProfileStringA(kSection, "Volume", number(values.volume), path);
  ok = ok && profile::WritePrivateProfileStringA(kSection, "Position_X", number(values.positionX), path);
  ok = ok && profile::WritePrivateProfileStringA(kSection, "Position_Y", number(values.positionY), path);
  ok = ok && profile::WritePrivateProfileStringA(kSection, "Skin_File", NameBytes(values.skinFile),
                                                 path);
  // A file without the key, and no device chosen, stays as it always was.
  const bool hasDeviceKey = profile::GetPrivateProfileStringA(kSection, "Output_Device", "\x01", path) != "\x01";
  if (ok && (hasDeviceKey || !values.outputDevice.empty())) {
    ok = profile::WritePrivateProfileStringA(kSection, "Output_Device", values.outputDevice, path);
  }
  if (!ok) std::fprintf(stderr, "Quimbo: cannot save the settings to %s\n", path.c_str());
  return ok;
}

}  // namespace quimbo
