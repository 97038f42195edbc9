// Threading: UI thread only (see playlist_dialogs.h).
#include "playlist/playlist_dialogs.h"

#include <QCoreApplication>

#include "platform/system/dialogs.h"
#include "platform/system/quit_signals.h"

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

bool SystemPlaylistDialogs::MeasuringProgress(int done, int total) {
  // A quit signal has dismissed the progress and asked the loops to return: stop here, so the
  // command returns to the main loop, where the window closes.
  if (system::CaughtQuitSignal() != 0) return false;
  if (done == 0) clock_.start();
  if (!progress_ && clock_.elapsed() > 500) {
    progress_ = std::make_unique<QProgressDialog>(QStringLiteral("Measuring the files..."), QStringLiteral("Cancel"),
                                                  0, total, parent_);
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    progress_->show();
  }
  if (!progress_) return true;
  progress_->setValue(done);
  QCoreApplication::processEvents();  // the timer's passes, the Cancel button, a quit signal
  return progress_ && !progress_->wasCanceled() && system::CaughtQuitSignal() == 0;
}

void SystemPlaylistDialogs::MeasuringDone() { progress_.reset(); }

}  // namespace quimbo
