// The playlist commands' dialogs as the user sees them: the system layer's file dialogs with the
// commands' filters, and its file-error box, on the given window.
//
// Threading: UI thread only.
#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>

#include <memory>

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
  // Shows a progress dialog with Cancel once measuring has taken half a second. It leaves the face
  // alone (not modal): the face plays and paints what has joined meanwhile.
  void MeasuringProgress(int done, int total, const std::function<void()>& cancel) override;
  void MeasuringDone() override;

 private:
  QWidget* parent_;
  std::unique_ptr<QProgressDialog> progress_;
  QElapsedTimer clock_;
};

}  // namespace quimbo
