/*
 * Turns the kept list into bytes and back, and stores those bytes in one file under the user's
 * state folder. Writing serializes first and then hands the whole text to the file helper; reading
 * fetches a capped number of bytes and parses them. A bad header rejects the file, but a bad
 * number only falls back to a default, so the paths are still recovered.
 */
#include "playlist/kept_list.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "platform/base/bounded_read.h"
#include "platform/base/log.h"
#include "platform/base/safe_file.h"
#include "playlist/pla_file.h"
#include "playlist/playlist.h"

namespace quimbo {

namespace {

constexpr std::string_view kHeader = "# quimbo kept list 1\n";

std::string StateHome() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is passed over; HOME is tried next, then the password database.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  std::string base = (home && home[0]) ? home : "";
  if (base.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) base = pw->pw_dir;
  }
  return base + "/.local/state";
}

}  // namespace

std::string KeptListPath() { return StateHome() + "/quimbo/list"; }

std::string SerializeKeptList(const KeptList& kept) {
  std::string out(kHeader);
  out += "current=" + std::to_string(kept.current) + "\n";
  // NaN, infinite and negative positions are stored as 0; 12.3456 seconds is stored as 12346
  // milliseconds.
  const double position = std::isfinite(kept.position) && kept.position > 0.0 ? kept.position : 0.0;
  out += "position=" + std::to_string(std::llround(position * 1000.0)) + "\n\n";
  for (const std::string& path : kept.paths) {
    out += path;
    // A path cannot contain NUL, so names with line breaks in them still come back whole.
    out += '\0';
  }
  return out;
}

bool ParseKeptList(std::string_view bytes, KeptList& kept) {
  kept = KeptList{};
  if (!bytes.starts_with(kHeader)) return false;
  // The search begins at the header's own line break, so a head with no fields, where the blank
  // line follows at once, is found too.
  const size_t end = bytes.find("\n\n", kHeader.size() - 1);
  if (end == std::string_view::npos) return false;
  std::string_view head = bytes.substr(kHeader.size(), end + 1 - kHeader.size());
  long long current = -1, milliseconds = 0;
  while (!head.empty()) {
    const size_t nl = head.find('\n');
    const std::string line(head.substr(0, nl));
    head.remove_prefix(nl == std::string_view::npos ? head.size() : nl + 1);
    // A number that is not one whole, or is out of range, is as if missing.
    auto number = [&](size_t at, long long& value) {
      char* rest = nullptr;
      errno = 0;
      const long long n = std::strtoll(line.c_str() + at, &rest, 10);
      // "12x" fails on the leftover x, an empty value because nothing was consumed, and an
      // overflow through errno; each leaves the default in place.
      if (errno == 0 && rest && *rest == '\0' && rest != line.c_str() + at) value = n;
    };
    if (line.starts_with("current=")) number(8, current);
    if (line.starts_with("position=")) number(9, milliseconds);
  }
  kept.paths = ParsePlaylistEntries(bytes.substr(end + 2));
  const long long count = static_cast<long long>(kept.paths.size());
  // With three paths, current=1 stays 1 and current=7 becomes 0; with no paths it is -1.
  kept.current = current >= 0 && current < count ? static_cast<int>(current) : (count > 0 ? 0 : -1);
  // Past a year is no position a file has.
  const bool atPosition = current >= 0 && current < count && milliseconds > 0 && milliseconds < 366LL * 86400 * 1000;
  // When the index fell back to the first item, the stored position belonged to another one, so it
  // is dropped.
  kept.position = atPosition ? static_cast<double>(milliseconds) / 1000.0 : 0.0;
  return true;
}

int WriteKeptList(const KeptList& kept) {
  const std::string path = KeptListPath();
  if (const int error = files::MakePrivateFolders(path.substr(0, path.rfind('/')))) return error;
  return files::WriteFileSafely(path, SerializeKeptList(kept));
}

bool ReadKeptList(KeptList& kept) {
  kept = KeptList{};
  const std::string path = KeptListPath();
  std::string bytes;
  const int error = files::ReadRegularFile(path, kPlaylistMaxBytes, bytes);
  // No file yet is the normal state of a first run, so it is not logged.
  if (error == ENOENT) return false;
  if (error != 0) {
    log::Warning("playlist", "the kept list " + path + " is not read: " + files::ReadErrorText(error));
    return false;
  }
  if (!ParseKeptList(bytes, kept)) {
    log::Warning("playlist", "the kept list " + path + " is not one; it is left as it is");
    return false;
  }
  return true;
}

}  // namespace quimbo
