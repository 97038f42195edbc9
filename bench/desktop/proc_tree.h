// What /proc says about a process and all its descendants, summed: memory, CPU, context
// switches, and which audio devices or files they hold open.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quimbo::bench {

// One thread's counters as /proc shows them now.
struct ThreadCounters {
  long long voluntary = 0;
  long long involuntary = 0;
  long long runNs = 0;  // time on a processor (schedstat)
};

struct TreeStats {
  int processes = 0;
  int threads = 0;
  long long hwmKb = 0;  // peak resident memory (VmHWM), summed over the processes
  long long rssKb = 0;
  double cpuSeconds = 0;       // user + system of every thread, ended ones included
  double runSeconds = 0;       // time on a processor of the threads alive now (schedstat, in ns)
  long long voluntary = 0;     // voluntary context switches of the threads alive now
  long long involuntary = 0;
  int soundDevices = 0;        // descriptors open on /dev/snd/*
  int heldFiles = 0;           // descriptors open on one of the watched files
  std::map<pid_t, ThreadCounters> byThread;  // every thread alive now, by thread id
};

// What the threads alive at `now` did since `then`: a thread alive at both counts its growth,
// one started since counts all of its own; threads that ended in between are left out (their
// last counts are gone), never subtracted.
struct WindowCounts {
  long long voluntary = 0;
  long long involuntary = 0;
  double runSeconds = 0;
  int kept = 0;     // threads alive at both
  int started = 0;  // threads alive now only
  int ended = 0;    // threads alive then only
};
WindowCounts Window(const TreeStats& then, const TreeStats& now);

// pid and every process whose parent chain leads to it.
std::vector<pid_t> ProcessTree(pid_t root);

TreeStats ReadTree(pid_t root, const std::vector<std::string>& watched);

}  // namespace quimbo::bench
