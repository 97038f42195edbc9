// Threading: UI thread only (see playlist_dialogs.h).
#include "playlist/playlist_dialogs.h"

#include "platform/system/dialogs.h"

namespace quimbo {

namespace {
const system::FileFilter kAllFiles{QStringLiteral("All Files"), QStringLiteral("*")};
const system::FileFilter kPlaylistFiles{QStringLiteral("PlayList File"), QStringLiteral("*.pla")};
}  // namespace

std::optional<std::string> SystemPlaylistDialogs::OpenMediaFile() {
  return system::GetOpenFileName(parent_, kAllFiles, QString());
}
std::vector<std::string> SystemPlaylistDialogs::AddFiles() { return system::GetOpenFileNames(parent_, kAllFiles); }
std::optional<std::string> SystemPlaylistDialogs::LoadPlaylistFile() {
  return system::GetOpenFileName(parent_, kPlaylistFiles, QStringLiteral("pla"));
}
std::optional<std::string> SystemPlaylistDialogs::SavePlaylistFile() {
  return system::GetSaveFileName(parent_, kPlaylistFiles, QStringLiteral("pla"));
}
void SystemPlaylistDialogs::FileError(const std::string& path, int error, bool writing) {
  system::FileErrorBox(parent_, path, error, writing);
}

}  // namespace quimbo
