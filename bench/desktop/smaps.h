// What is resident in a process tree, mapping by mapping, from /proc/PID/smaps: for each mapped
// file (and the heap, the stacks and the anonymous mappings, each under its own name) the
// resident kilobytes and how many of them are private and written (Private_Dirty), summed over
// the file's mappings and the tree's processes.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace quimbo::bench {

struct MappingUse {
  std::string name;  // the mapped file, or "[heap]", "[stack]", "[anon]"...
  long long rssKb = 0;
  long long privateDirtyKb = 0;
};

// The tree's mappings with something resident, the most resident first.
std::vector<MappingUse> ReadMappings(const std::vector<pid_t>& pids);

// Writes one "RSS_KB PRIVATE_DIRTY_KB NAME" line per mapping to `path`, after a first line of the
// totals named "total". False when the file cannot be written.
bool WriteMappings(const std::vector<MappingUse>& uses, const std::string& path);

}  // namespace quimbo::bench
