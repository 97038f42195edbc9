#include "app/settings.h"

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
#include "platform/base/safe_file.h"
#include "platform/profile/profile.h"

namespace quimbo {

namespace {

constexpr const char* kSection = "Settings";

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


// Set when another program owns the settings (see LockSettings).
bool settingsOwnedElsewhere = false;

}  // namespace

bool LockSettings() {
  const std::string folder = FolderOf(SettingsPath());
  if (files::MakePrivateFolders(folder) != 0) return true;
  // The folder itself is locked: no file of ours joins the user's settings.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  // Held until the process ends, which lets it go however it ends.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  ::close(fd);
  settingsOwnedElsewhere = true;
  return false;
}

bool OwnsSettings() { return !settingsOwnedElsewhere; }

std::string SettingsPath() { return ConfigHome() + "/quimbo/quimbo.ini"; }

void CSettings::BeginLoad() const {
  // A settings file that is a FIFO, a device or huge reads as none, with one line saying why.
  const std::string path = SettingsPath();
  std::string bytes;
  if (const int error = files::ReadRegularFile(path, profile::kMaxFileBytes, bytes); error != 0 && error != ENOENT) {
    const std::string why = error == EFBIG ? "larger than " + std::to_string(profile::kMaxFileBytes >> 20) + " MiB"
                                           : files::ReadErrorText(error);
    std::fprintf(stderr, "quimbo: the settings file %s is not read (%s); the defaults are used\n", path.c_str(),
                 why.c_str());
  }
}

int32_t CSettings::ReadInt(const char* key, int32_t fallback) const {
  return profile::GetPrivateProfileIntA(kSection, key, fallback, SettingsPath());
}

std::string CSettings::ReadString(const char* key) const {
  return profile::GetPrivateProfileStringA(kSection, key, "", SettingsPath());
}

bool CSettings::HasKey(const char* key) const {
  // No value read from a file is a lone control character, so this one stands for "missing".
  return profile::GetPrivateProfileStringA(kSection, key, "\x01", SettingsPath()) != "\x01";
}

void CSettings::WriteInt(const char* key, int32_t value) { WriteString(key, std::to_string(value)); }

void CSettings::WriteString(const char* key, const std::string& value) {
  if (settingsOwnedElsewhere) return;
  saving_ok_ = saving_ok_ && profile::WritePrivateProfileStringA(kSection, key, value, SettingsPath());
}

void CSettings::BeginSave() { saving_ok_ = settingsOwnedElsewhere || files::MakePrivateFolders(FolderOf(SettingsPath())) == 0; }

bool CSettings::EndSave() {
  if (!saving_ok_) std::fprintf(stderr, "Quimbo: cannot save the settings to %s\n", SettingsPath().c_str());
  const bool ok = saving_ok_;
  saving_ok_ = true;
  return ok;
}

}  // namespace quimbo
