// The playlist commands' dialogs as the user sees them: the system layer's file dialogs with the
// commands' filters, and its file-error box, on the given window.
//
// Threading: UI thread only.
#pragma once

#include "playlist/playlist_commands.h"

class QWidget;

namespace quimbo {

class SystemPlaylistDialogs final : public PlaylistDialogs {
 public:
  explicit SystemPlaylistDialogs(QWidget* parent) : parent_(parent) {}
  std::optional<std::string> OpenMediaFile() override;
  std::vector<std::string> AddFiles() override;
  std::optional<std::string> LoadPlaylistFile() override;
  std::optional<std::string> SavePlaylistFile() override;
  void FileError(const std::string& path, int error, bool writing) override;

 private:
  QWidget* parent_;
};

}  // namespace quimbo
