// Threading: UI thread only (see command_line_files.h).
#include "playback/command_line_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "playback/printable_name.h"
#include "playlist/playlist.h"

namespace quimbo {

int AppendCommandLineFiles(const std::vector<std::string>& arguments,
                           const std::function<double(const std::string&)>& measure, Playlist& playlist,
                           std::FILE* err) {
  int added = 0;
  for (const std::string& argument : arguments) {
    struct stat info {};
    if (argument.empty() || ::stat(argument.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::access(argument.c_str(), R_OK) != 0) {
      std::fprintf(err, "quimbo: skipped %s: not a readable file\n", PrintableName(argument).c_str());
      continue;
    }
    std::error_code ec;
    std::string path = std::filesystem::absolute(std::filesystem::path(argument), ec).lexically_normal().string();
    if (ec) path = argument;
    const double duration = measure(path);
    if (!(duration > 0.0)) {
      std::fprintf(err, "quimbo: skipped %s: no length could be read from it\n", PrintableName(argument).c_str());
      continue;
    }
    playlist.AppendItem({path, duration});
    ++added;
  }
  return added;
}

}  // namespace quimbo
