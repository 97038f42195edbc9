// WorkerLoading: the loading path (playlist/item_loading.h) on a worker thread, so the face paints
// and answers while thousands of files are measured. The worker measures media files with a
// probe of its own (made on the worker: no object of the UI thread is touched there) and wakes
// the UI thread for what it measured, one wake at a time: what it measures until that wake runs
// joins in the same batch, so a busy UI thread takes bigger batches and an idle one has each file
// at once (the first can play while the rest is measured). On the UI thread each batch joins the
// list in the jobs' order; a CD track is measured there, on the player's CD device.
//
// Threading: Load, Cancel, Loading and the destructor on the UI thread, which also runs every
// hook. The worker touches only the queues, the wake flag and the job numbers (guarded by mu_)
// and its own probe; its wakes reach the UI thread through a UiReceiver, dropped once this is gone.
// The destructor ends the worker and waits for it (at most one probe's bounded open).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "playback/ui_post.h"
#include "playlist/item_loading.h"

namespace quimbo {

class WorkerLoading final : public ItemLoading {
 public:
  // `makeProbe` runs on the worker, once, before its first file. `player` measures CD tracks.
  // While `busy` says a dialog or menu runs its own loop, what was measured waits: the list does
  // not change, and nothing starts, under it.
  WorkerLoading(Playlist& playlist, ItemPlayer& player, std::function<FileProbe()> makeProbe,
                std::function<bool()> busy = {});
  ~WorkerLoading() override;
  WorkerLoading(const WorkerLoading&) = delete;
  WorkerLoading& operator=(const WorkerLoading&) = delete;

  void Load(std::vector<std::string> paths, LoadHooks hooks) override;
  void Cancel() override;
  bool Loading() const override;
  std::vector<std::string> Waiting() const override;

  // While a dialog runs, how often the UI thread looks whether it has gone.
  static constexpr int kBusyLookMs = 100;

 private:
  struct Entry {
    uint64_t job = 0;
    size_t source = 0;
    std::string path;
    MeasuredFile file;
    bool onUiThread = false;  // a CD track: measured when it joins
  };
  struct Job {
    LoadJob load;
    bool over = false;  // ended (complete or cancelled); erased once no delivery runs
  };
  void Work();
  // Takes the next entry to measure, waiting for one (with `probe` ended while it waits); false
  // when the worker is to end.
  bool Next(Entry& entry, FileProbe& probe);
  // The worker's wake: takes what it measured and delivers it, unless busy (then looks again soon).
  void DeliverMeasured();
  void Deliver(std::vector<Entry>& batch);

  Playlist& playlist_;
  ItemPlayer& player_;
  std::function<FileProbe()> makeProbe_;
  std::function<bool()> busy_;
  std::map<uint64_t, Job> jobs_;  // UI thread: running and waiting jobs, by number
  uint64_t nextJob_ = 1;          // UI thread
  int delivering_ = 0;            // UI thread: deliveries running (a hook's nested loop may start one)

  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;      // guarded by mu_: to measure
  std::vector<Entry> measured_;  // guarded by mu_: measured, not taken by the UI thread yet
  bool wakePosted_ = false;      // guarded by mu_: a wake is on its way to the UI thread
  uint64_t firstLiveJob_ = 1;    // guarded by mu_: lower numbers are cancelled
  bool stop_ = false;            // guarded by mu_
  std::thread worker_;           // started at the first Load
  UiReceiver<WorkerLoading> receiver_{this};
};

}  // namespace quimbo
