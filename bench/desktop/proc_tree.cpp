/*
 * Builds one snapshot of a process tree from /proc and compares two such snapshots. ReadTree takes
 * its pids from ProcessTree and adds each process's memory, CPU time, threads and open descriptors
 * into one TreeStats. Window then matches two of those by thread id. Nothing is kept between
 * calls, and a stat or status file that cannot be read adds nothing to the sums.
 */
#include "proc_tree.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace quimbo::bench {
namespace fs = std::filesystem;

namespace {

// The parent of pid from /proc/PID/stat (the field after the parenthesised name).
pid_t ParentOf(const fs::path& procDir) {
  std::ifstream in(procDir / "stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  // The name may itself hold spaces or parentheses, so the last ')' ends it: in "12 (a) b) S 1"
  // the parent is 1.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 2));
  std::string state;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

// utime + stime of the whole thread group, in clock ticks (fields 14 and 15).
long long CpuTicks(const fs::path& procDir) {
  std::ifstream in(procDir / "stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  const auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // Counting starts at 3 because the pid and the name, fields 1 and 2, lie before the cut; the
  // first word read is the state.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return utime + stime;
}

// "Key:  value" lines of a status file.
std::map<std::string, long long> StatusFields(const fs::path& file) {
  std::map<std::string, long long> out;
  std::ifstream in(file);
  std::string key;
  std::string value;
  while (in >> key && std::getline(in, value)) {
    // atoll skips the blanks and stops at the unit, so "VmRSS:   2048 kB" stores 2048 under
    // "VmRSS"; a value that is text stores 0.
    if (!key.empty() && key.back() == ':') out[key.substr(0, key.size() - 1)] = std::atoll(value.c_str());
  }
  return out;
}

}  // namespace

std::vector<pid_t> ProcessTree(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::atoi(name.c_str()));
    // A process that ended since the listing is filed under parent -1, which the walk from a real
    // pid does not reach.
    children.emplace(ParentOf(entry.path()), pid);
  }
  std::vector<pid_t> tree{root};
  // The list grows while it is walked, hence the index: root 10 with children 11 and 12, and 13
  // under 11, gives 10, 11, 12, 13.
  for (size_t i = 0; i < tree.size(); ++i) {
    const auto [first, last] = children.equal_range(tree[i]);
    for (auto it = first; it != last; ++it) tree.push_back(it->second);
  }
  return tree;
}

TreeStats ReadTree(pid_t root, const std::vector<std::string>& watched) {
  TreeStats stats;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::vector<fs::path> watchedPaths;
  std::error_code ec;
  // Descriptor links hold resolved paths, so the watched names are resolved too before the two are
  // compared.
  for (const auto& w : watched) watchedPaths.push_back(fs::weakly_canonical(w, ec));
  for (const pid_t pid : ProcessTree(root)) {
    const fs::path dir = fs::path("/proc") / std::to_string(pid);
    // ProcessTree lists the root even when it is gone, and others may end meanwhile.
    if (!fs::exists(dir / "stat", ec)) continue;
    ++stats.processes;
    const auto status = StatusFields(dir / "status");
    if (auto it = status.find("VmHWM"); it != status.end()) stats.hwmKb += it->second;
    if (auto it = status.find("VmRSS"); it != status.end()) stats.rssKb += it->second;
    stats.cpuSeconds += static_cast<double>(CpuTicks(dir)) / tick;
    for (const auto& task : fs::directory_iterator(dir / "task", ec)) {
      const auto t = StatusFields(task.path() / "status");
      ++stats.threads;
      std::ifstream sched(task.path() / "schedstat");
      ThreadCounters c;
      if (sched >> c.runNs) stats.runSeconds += static_cast<double>(c.runNs) / 1e9;
      if (auto it = t.find("voluntary_ctxt_switches"); it != t.end()) c.voluntary = it->second;
      if (auto it = t.find("nonvoluntary_ctxt_switches"); it != t.end()) c.involuntary = it->second;
      stats.voluntary += c.voluntary;
      stats.involuntary += c.involuntary;
      const pid_t tid = static_cast<pid_t>(std::atoi(task.path().filename().c_str()));
      if (tid > 0) stats.byThread[tid] = c;
    }
    for (const auto& fd : fs::directory_iterator(dir / "fd", ec)) {
      const fs::path target = fs::read_symlink(fd.path(), ec);
      // The descriptor may have been closed since the directory was listed.
      if (ec) continue;
      if (target.string().rfind("/dev/snd/", 0) == 0) ++stats.soundDevices;
      for (const auto& w : watchedPaths)
        if (target == w) ++stats.heldFiles;
    }
  }
  return stats;
}

WindowCounts Window(const TreeStats& then, const TreeStats& now) {
  WindowCounts w;
  for (const auto& [tid, c] : now.byThread) {
    const auto before = then.byThread.find(tid);
    // A thread absent from `then` starts from zeros: 50 switches then and 80 now add 30, while a
    // new thread with 12 adds 12.
    const ThreadCounters start = before == then.byThread.end() ? ThreadCounters{} : before->second;
    ++(before == then.byThread.end() ? w.started : w.kept);
    w.voluntary += c.voluntary - start.voluntary;
    w.involuntary += c.involuntary - start.involuntary;
    w.runSeconds += static_cast<double>(c.runNs - start.runNs) / 1e9;
  }
  for (const auto& entry : then.byThread) w.ended += now.byThread.count(entry.first) == 0;
  return w;
}

}  // namespace quimbo::bench
