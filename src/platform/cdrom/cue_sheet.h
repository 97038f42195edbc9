// Reading a BIN/CUE image's cue sheet ourselves, before libcdio sees it: libcdio opens the bin
// that has the cue's own base name and ignores the FILE line, and it ends the process on some
// malformed input. ReadCueSheet checks the cue (one FILE, tracks with their INDEX 01 in order,
// a bin that holds every track) and gives what libcdio needs to open the image as the cue says,
// and the image's CD-Text from its TITLE and PERFORMER lines (a CDTEXTFILE is not read).
//
// Threading: no shared state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quimbo::cdrom {

struct CueSheet {
  std::string binPath;  // the FILE, resolved against the cue's folder
  int64_t binBytes = 0;
  std::string title, performer;  // before the first TRACK: the album's; bytes as the cue has them
  struct Track {
    int number = 0;
    bool audio = true;
    int32_t firstSector = 0;  // INDEX 01
    std::string title, performer;
  };
  std::vector<Track> tracks;
};

// Removes the link folders in `tmpDir` (empty: $TMPDIR or /tmp, where ImageLinks makes them)
// that are ours (our user's, named as ImageLinks names them, holding at most its two links) and
// in use by no process: unlocked, and either holding a link (made after the lock) or older than
// a minute. Returns how many it removed.
int SweepStaleImageLinks(const std::string& tmpDir = "");

// nullopt when the cue is missing, unreadable, not a regular file, larger than a cue can
// reasonably be, malformed, names no or several files or a file that is not BINARY, has no
// tracks, or when its bin is missing or ends before its last track starts.
std::optional<CueSheet> ReadCueSheet(const std::string& cuePath);

// A private folder holding "disc.cue" and "disc.bin", links to a cue and to the bin it names,
// so libcdio opens the right bin. Removed with the object. The folder stays locked (flock) while
// it is in use, so that a process killed before it could remove its folder leaves one that the
// next folder made, by any of our processes, sweeps away.
class ImageLinks {
 public:
  ImageLinks() = default;
  ~ImageLinks();
  ImageLinks(const ImageLinks&) = delete;
  ImageLinks& operator=(const ImageLinks&) = delete;
  // The cue path to hand to libcdio; empty when the links could not be made.
  std::string Point(const std::string& cuePath, const std::string& binPath);

 private:
  void Remove();
  std::string dir_;
  int dirFd_ = -1;  // holds the lock
  std::string cue_, bin_;  // what the links point at now
};

}  // namespace quimbo::cdrom
