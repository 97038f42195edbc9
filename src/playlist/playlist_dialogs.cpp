// Threading: UI thread only (see playlist_dialogs.h).
#include "playlist/playlist_dialogs.h"

#include "platform/system/dialogs.h"

namespace quimbo {

namespace {
// These constants are built in the order they stand here, and the filter lists below copy them, so
// both must stay above the lists.
const system::FileFilter kAllFiles{QStringLiteral("All Files"), QStringLiteral("*")};
const system::FileFilter kPlaylistFiles{QStringLiteral("PlayList File"), QStringLiteral("*.pla")};
// Load offers every list it reads at once, then each format; Save writes the chosen filter's format.
const std::vector<system::FileFilter> kLoadFilters{
    {QStringLiteral("Playlists"), QStringLiteral("*.pla *.m3u *.m3u8 *.pls *.xspf *.cue")},
    kPlaylistFiles,
    {QStringLiteral("M3U Playlist"), QStringLiteral("*.m3u *.m3u8")},
    {QStringLiteral("PLS Playlist"), QStringLiteral("*.pls")},
    {QStringLiteral("XSPF Playlist"), QStringLiteral("*.xspf")},
    {QStringLiteral("Cue Sheet"), QStringLiteral("*.cue")},
    kAllFiles};
// SavePlaylistFile in the commands takes the format from the chosen name, so M3U and M3U8, one
// entry in Load, are two here.
const std::vector<system::FileFilter> kSaveFilters{
    kPlaylistFiles,
    {QStringLiteral("M3U Playlist"), QStringLiteral("*.m3u")},
    {QStringLiteral("M3U8 Playlist (UTF-8)"), QStringLiteral("*.m3u8")},
    {QStringLiteral("PLS Playlist"), QStringLiteral("*.pls")},
    {QStringLiteral("XSPF Playlist"), QStringLiteral("*.xspf")}};
}  // namespace

// Needs no list filter: the command tells a list from a sound by the chosen name.
std::optional<std::string> SystemPlaylistDialogs::OpenMediaFile() {
  return system::GetOpenFileName(parent_, kAllFiles, QString());
}
std::vector<std::string> SystemPlaylistDialogs::AddFiles() { return system::GetOpenFileNames(parent_, kAllFiles); }
std::optional<std::string> SystemPlaylistDialogs::LoadPlaylistFile() {
  return system::GetOpenFileName(parent_, kLoadFilters, QStringLiteral("pla"));
}
std::optional<std::string> SystemPlaylistDialogs::SavePlaylistFile() {
  return system::GetSaveFileName(parent_, kSaveFilters, QStringLiteral("pla"));
}
void SystemPlaylistDialogs::FileError(const std::string& path, int error, bool writing) {
  system::FileErrorBox(parent_, path, error, writing);
}

// The first call of a run only starts the clock; the dialog is made by the first later call past
// 500 ms. With calls at 0, 300 and 650 ms it appears at the third, and a run that ends sooner
// shows none.
void SystemPlaylistDialogs::MeasuringProgress(int done, int total, const std::function<void()>& cancel) {
  if (!progress_ && !clock_.isValid()) clock_.start();
  if (!progress_ && clock_.elapsed() > 500) {
    progress_ = std::make_unique<QProgressDialog>(QStringLiteral("Measuring the files..."), QStringLiteral("Cancel"),
                                                  0, total, parent_);
    progress_->setWindowModality(Qt::NonModal);
    // Without these two, reaching the maximum would reset and hide the dialog, though
    // MeasuringDone alone should end it.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumDuration(0);
    // The `cancel` of the call that makes the dialog is kept by copy; those of later calls are not
    // used.
    QObject::connect(progress_.get(), &QProgressDialog::canceled, progress_.get(), [cancel] { cancel(); });
    progress_->show();
  }
  if (!progress_) return;
  // The maximum goes first, as the bar ignores a value above its range.
  progress_->setMaximum(total);
  progress_->setValue(done);
}

void SystemPlaylistDialogs::MeasuringDone() {
  // The next run then gets its own half second.
  clock_.invalidate();
  // Cancel's own signal may be what ended the measuring: the dialog goes once that returns.
  if (progress_) progress_.release()->deleteLater();
}

}  // namespace quimbo
