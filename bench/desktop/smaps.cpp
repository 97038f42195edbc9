/*
 * Sums resident and privately written memory by mapping name over a set of processes, then writes
 * the result as text. ReadMappings reads each smaps file line by line: a header line selects the
 * entry, and the size lines after it are added there until the next header.
 */
#include "smaps.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <utility>

namespace quimbo::bench {

namespace {

// A mapping's header: "START-END PERMS OFFSET DEV INODE [NAME]"; the name is what follows the
// inode, spaces included.
bool MappingHeader(const std::string& line, std::string& name) {
  const size_t dash = line.find('-');
  // A header starts with a hexadecimal address, so its first character outside those digits must
  // be the dash; this turns away lines such as "Rss:".
  if (dash == std::string::npos || dash == 0 || line.find_first_not_of("0123456789abcdef") != dash) return false;
  size_t at = 0;
  // Each pass steps over one field and the blanks after it, so after five `at` stands on the name.
  for (int field = 0; field < 5; ++field) {
    if (at != std::string::npos) at = line.find(' ', at);
    if (at != std::string::npos) at = line.find_first_not_of(' ', at);
    if (at == std::string::npos) {
      // No name after the inode: anonymous; fewer fields: not a header.
      if (field < 4) return false;
      name = "[anon]";
      return true;
    }
  }
  name = line.substr(at);
  return true;
}

// The kilobytes of a "Key:   N kB" line when it starts with `key`.
bool Field(const std::string& line, const char* key, long long& kb) {
  const size_t n = std::char_traits<char>::length(key);
  // The key carries its colon, so a longer key with the same beginning does not match.
  if (line.compare(0, n, key) != 0) return false;
  kb = std::atoll(line.c_str() + n);
  return true;
}

}  // namespace

std::vector<MappingUse> ReadMappings(const std::vector<pid_t>& pids) {
  std::map<std::string, MappingUse> byName;
  for (const pid_t pid : pids) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    // Reset for each process, so no line is credited to the previous one's last mapping.
    MappingUse* current = nullptr;
    while (std::getline(in, line)) {
      std::string name;
      long long kb = 0;
      if (MappingHeader(line, name)) {
        // The pointer stays valid as the map grows, and a name seen again adds to the same entry.
        current = &byName[name];
        current->name = name;
      } else if (current && Field(line, "Rss:", kb)) {
        current->rssKb += kb;
      } else if (current && Field(line, "Private_Dirty:", kb)) {
        current->privateDirtyKb += kb;
      }
    }
  }
  std::vector<MappingUse> out;
  for (auto& [name, use] : byName)
    if (use.rssKb > 0) out.push_back(std::move(use));
  // Entries of equal size keep the map's order by name.
  std::stable_sort(out.begin(), out.end(), [](const MappingUse& a, const MappingUse& b) { return a.rssKb > b.rssKb; });
  return out;
}

bool WriteMappings(const std::vector<MappingUse>& uses, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  long long rss = 0, dirty = 0;
  for (const auto& u : uses) rss += u.rssKb, dirty += u.privateDirtyKb;
  std::fprintf(f, "%lld %lld total\n", rss, dirty);
  for (const auto& u : uses) std::fprintf(f, "%lld %lld %s\n", u.rssKb, u.privateDirtyKb, u.name.c_str());
  // Closing flushes what is still buffered, so a failure there is reported too.
  return std::fclose(f) == 0;
}

}  // namespace quimbo::bench
