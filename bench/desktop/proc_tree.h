// What /proc says about a process and all its descendants, summed: memory, CPU, context
// switches, and which audio devices or files they hold open.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace quimbo::bench {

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
};

// pid and every process whose parent chain leads to it.
std::vector<pid_t> ProcessTree(pid_t root);

TreeStats ReadTree(pid_t root, const std::vector<std::string>& watched);

}  // namespace quimbo::bench
