// Threading: see worker_loading.h.
#include "playback/worker_loading.h"

#include <QTimer>

#include <chrono>
#include <utility>

#include "playlist/item_player.h"

namespace quimbo {

WorkerLoading::WorkerLoading(Playlist& playlist, ItemPlayer& player, std::function<FileProbe()> makeProbe,
                             std::function<bool()> busy)
    : playlist_(playlist), player_(player), makeProbe_(std::move(makeProbe)), busy_(std::move(busy)) {}

WorkerLoading::~WorkerLoading() {
  receiver_.Disconnect();  // batches still on their way are dropped
  {
    const std::lock_guard lock(mu_);
    stop_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void WorkerLoading::Load(std::vector<std::string> paths, LoadHooks hooks) {
  if (paths.empty()) {
    if (hooks.ended) hooks.ended(true);
    return;
  }
  const uint64_t id = nextJob_++;
  {
    const std::lock_guard lock(mu_);
    for (size_t i = 0; i < paths.size(); ++i) queue_.push_back(Entry{id, i, paths[i], {}, false});
  }
  jobs_.emplace(id, Job{LoadJob{std::move(paths), std::move(hooks)}, false});
  if (!worker_.joinable()) worker_ = std::thread(&WorkerLoading::Work, this);
  wake_.notify_one();
}

bool WorkerLoading::Loading() const {
  for (const auto& kv : jobs_) {
    if (!kv.second.over) return true;
  }
  return false;
}

std::vector<std::string> WorkerLoading::Waiting() const {
  std::vector<std::string> paths;
  for (const auto& kv : jobs_) {
    if (kv.second.over) continue;
    const LoadJob& load = kv.second.load;
    for (size_t i = static_cast<size_t>(load.done); i < load.paths.size(); ++i) {
      if (!load.paths[i].empty()) paths.push_back(load.paths[i]);
    }
  }
  return paths;
}

void WorkerLoading::Cancel() {
  {
    const std::lock_guard lock(mu_);
    firstLiveJob_ = nextJob_;  // every job given so far
    queue_.clear();
  }
  std::vector<uint64_t> ending;
  for (const auto& [id, job] : jobs_) {
    if (!job.over) ending.push_back(id);
  }
  // A hook may give a new job (it is not cancelled) or cancel again (nothing is left to end).
  for (const uint64_t id : ending) {
    const auto it = jobs_.find(id);
    if (it == jobs_.end() || it->second.over) continue;
    it->second.over = true;
    if (it->second.load.hooks.ended) it->second.load.hooks.ended(false);
  }
  if (delivering_ == 0) std::erase_if(jobs_, [](const auto& kv) { return kv.second.over; });
}

bool WorkerLoading::Next(Entry& entry, FileProbe& probe) {
  std::unique_lock lock(mu_);
  for (;;) {
    if (queue_.empty() && probe) {
      // Nothing to measure: the probe's engine (and the last file it opened) goes until a job comes.
      lock.unlock();
      probe = {};
      lock.lock();
      continue;
    }
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return false;
    entry = std::move(queue_.front());
    queue_.pop_front();
    if (entry.job >= firstLiveJob_) return true;
  }
}

void WorkerLoading::Work() {
  FileProbe probe;  // made here, so it belongs to this thread
  Entry entry;
  while (Next(entry, probe)) {
    if (IsCdTrack(entry.path)) {
      entry.onUiThread = true;
    } else if (!entry.path.empty()) {
      if (!probe && makeProbe_) probe = makeProbe_();
      if (probe) entry.file = probe(entry.path);
    }
    bool wake = false;
    {
      const std::lock_guard lock(mu_);
      measured_.push_back(std::move(entry));
      wake = !std::exchange(wakePosted_, true);
    }
    // One wake at a time: what is measured while the UI thread is busy joins with it.
    if (wake) receiver_.Post([](WorkerLoading& self) { self.DeliverMeasured(); });
  }
}

void WorkerLoading::DeliverMeasured() {
  if (busy_ && busy_()) {  // the wake stays posted: the worker adds to the batch meanwhile
    QTimer::singleShot(kBusyLookMs, QCoreApplication::instance(), [to = receiver_.handle()] {
      to.Post([](WorkerLoading& self) { self.DeliverMeasured(); });
    });
    return;
  }
  std::vector<Entry> batch;
  {
    const std::lock_guard lock(mu_);
    batch.swap(measured_);
    wakePosted_ = false;
  }
  Deliver(batch);
}

void WorkerLoading::Deliver(std::vector<Entry>& batch) {
  ++delivering_;
  std::vector<uint64_t> touched;
  for (Entry& e : batch) {
    auto it = jobs_.find(e.job);
    if (it == jobs_.end() || it->second.over) continue;  // cancelled since it was measured
    if (e.onUiThread) {
      e.file.duration = player_.MeasureDuration(e.path);
      e.file.tags = player_.MeasuredTags();  // the disc's CD-Text
    }
    if (touched.empty() || touched.back() != e.job) touched.push_back(e.job);
    // The job stays in the map while delivering, whatever its hooks do.
    it->second.load.Take(e.source, e.file, playlist_);
    if (!it->second.over && it->second.load.Complete()) {
      Job& job = it->second;
      job.over = true;
      if (job.load.hooks.progress) job.load.hooks.progress(job.load.done, job.load.Total());
      if (job.load.hooks.ended) job.load.hooks.ended(true);
    }
  }
  for (const uint64_t id : touched) {
    const auto it = jobs_.find(id);
    if (it == jobs_.end() || it->second.over) continue;
    const LoadJob& load = it->second.load;
    if (load.hooks.progress) load.hooks.progress(load.done, load.Total());
  }
  --delivering_;
  if (delivering_ > 0) return;
  std::erase_if(jobs_, [](const auto& kv) { return kv.second.over; });
}

}  // namespace quimbo
