// The one way paths become items: Add, Load (every list format), a drop, the command line, a
// second start's hand-over and the kept list all hand their paths here. Each path is measured
// and, when it has a length, joins the end of the list as soon as it is measured, in the order
// given; a job given while another runs follows it. The player side answers it with a worker
// thread (playback's WorkerLoading), so the face paints and answers while a long list is
// measured; InlineLoading measures on the caller's thread, for players without an event loop.
//
// Threading: UI thread only; the hooks run there, between events, never inside Load.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "playlist/playlist.h"

namespace quimbo {

class ItemPlayer;

// What a measuring open read of a media file: its length in seconds (0: none) and its tags.
struct MeasuredFile {
  double duration = 0.0;
  ItemTags tags;
};
// Measures media files (not CD tracks) on the thread that calls it; each one is made for, and
// then used on, a single thread.
using FileProbe = std::function<MeasuredFile(const std::string& path)>;

// What a job's caller hears, each on the UI thread.
struct LoadHooks {
  // Just before the job's first item joins (a hand-over that replaces the list empties it here,
  // so the list stays as it was when nothing can be played).
  std::function<void()> beforeFirst;
  // paths[source] joined: it is now the list's last item.
  std::function<void(size_t source)> joined;
  // The path gave no length and was left out.
  std::function<void(const std::string& path)> skipped;
  // `done` of the job's `total` paths are measured.
  std::function<void(int done, int total)> progress;
  // The job ended: every path measured (`complete`), or cancelled. Runs once per job.
  std::function<void(bool complete)> ended;
};

class ItemLoading {
 public:
  virtual ~ItemLoading() = default;
  // Measures `paths` after every job given before; an empty path is left out unmeasured.
  virtual void Load(std::vector<std::string> paths, LoadHooks hooks) = 0;
  // Every running and waiting job ends (its `ended(false)` runs); what joined stays.
  virtual void Cancel() = 0;
  // A job runs or waits.
  virtual bool Loading() const = 0;
  // The paths of running and waiting jobs not measured yet, in order (what a list kept at
  // close must not lose).
  virtual std::vector<std::string> Waiting() const { return {}; }
};

// Measures each path with the player on the calling thread before Load returns.
class InlineLoading final : public ItemLoading {
 public:
  InlineLoading(Playlist& playlist, ItemPlayer& player) : playlist_(playlist), player_(player) {}
  void Load(std::vector<std::string> paths, LoadHooks hooks) override;
  void Cancel() override { cancelled_ = true; }
  bool Loading() const override { return running_; }

 private:
  Playlist& playlist_;
  ItemPlayer& player_;
  bool running_ = false;
  bool cancelled_ = false;
};

// The UI side of a job, shared by both ways: a measured path joins, or is left out.
struct LoadJob {
  std::vector<std::string> paths;
  LoadHooks hooks;
  int done = 0;
  bool joinedAny = false;

  int Total() const { return static_cast<int>(paths.size()); }
  // paths[source] measured `file`: it joins the list, or is left out without a length.
  void Take(size_t source, const MeasuredFile& file, Playlist& playlist);
  bool Complete() const { return done >= Total(); }
};

}  // namespace quimbo
