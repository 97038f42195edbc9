// Threading: UI thread only (see item_loading.h).
#include "playlist/item_loading.h"

#include "playlist/item_player.h"

namespace quimbo {

void LoadJob::Take(size_t source, const MeasuredFile& file, Playlist& playlist) {
  // Counted before the early return, so empty and lengthless paths also bring the job nearer to
  // Complete().
  ++done;
  if (paths[source].empty()) return;  // an empty entry is no name at all
  if (file.duration > 0.0) {
    if (!joinedAny && hooks.beforeFirst) hooks.beforeFirst();
    joinedAny = true;
    playlist.AppendItem(MeasuredItem(paths[source], file.duration, file.tags));
    if (hooks.joined) hooks.joined(source);
  } else if (hooks.skipped) {
    hooks.skipped(paths[source]);
  }
}

void InlineLoading::Load(std::vector<std::string> paths, LoadHooks hooks) {
  LoadJob job{std::move(paths), std::move(hooks)};
  running_ = true;
  cancelled_ = false;
  for (size_t i = 0; i < job.paths.size() && !cancelled_; ++i) {
    if (job.hooks.progress) job.hooks.progress(job.done, job.Total());
    // The progress hook may have called Cancel(), so the flag is read again before a measurement
    // starts.
    if (cancelled_) break;
    MeasuredFile file;
    if (!job.paths[i].empty()) {
      file.duration = player_.MeasureDuration(job.paths[i]);
      // MeasuredTags() answers for the last MeasureDuration, so it has to be read before the next
      // path is measured.
      file.tags = player_.MeasuredTags();
    }
    job.Take(i, file, playlist_);
  }
  // Cleared before the hook, so `ended` already sees Loading() as false.
  running_ = false;
  if (job.hooks.ended) job.hooks.ended(job.Complete());
}

}  // namespace quimbo
