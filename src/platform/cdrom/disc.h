// What the CD layer knows of a disc and of the drive it sits in, as plain values: the table of
// contents in sectors (75 to the second, 588 stereo frames of 16-bit PCM each) and the drive's
// state. No libcdio types here, so the layers above can hold and compare them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quimbo::cdrom {

constexpr int kSectorsPerSecond = 75;
constexpr int kFramesPerSector = 588;  // stereo frames at 44100 Hz
constexpr int kSectorBytes = 2352;
constexpr int kCdRate = 44100;

struct TrackInfo {
  int number = 0;        // as the disc numbers it, usually from 1
  int32_t firstSector = 0;  // from the start of the program area
  int32_t sectors = 0;
  bool audio = true;     // false: a data track, which plays silence
  bool operator==(const TrackInfo&) const = default;
};

// A disc's CD-Text (from the disc, or from an image's cue sheet), each field cleaned by
// CleanCdText; empty where the disc names nothing.
struct CdText {
  std::string title;
  std::string performer;
  bool operator==(const CdText&) const = default;
};
struct DiscText {
  CdText disc;                   // the album
  std::map<int, CdText> tracks;  // by track number
  bool operator==(const DiscText&) const = default;

  // Track `number`'s title, and its performer: the track's own, else the disc's.
  CdText Track(int number) const {
    const auto it = tracks.find(number);
    CdText text = it == tracks.end() ? CdText{} : it->second;
    if (text.performer.empty()) text.performer = disc.performer;
    return text;
  }
};

struct DriveState {
  bool driveFound = false;   // a drive or an image slot exists at all
  bool mediaPresent = false;  // a readable disc is in it
  bool trayOpen = false;      // the door is open (an image slot with no usable image counts as open)
  std::vector<TrackInfo> tracks;  // empty unless mediaPresent
  DiscText text;                  // empty unless mediaPresent
  bool operator==(const DriveState&) const = default;

  // The track numbered `number`, or nullptr.
  const TrackInfo* Track(int number) const {
    for (const TrackInfo& t : tracks) {
      if (t.number == number) return &t;
    }
    return nullptr;
  }
  // The track holding `sector`, or nullptr.
  const TrackInfo* TrackAt(int32_t sector) const {
    for (const TrackInfo& t : tracks) {
      if (sector >= t.firstSector && sector < t.firstSector + t.sectors) return &t;
    }
    return nullptr;
  }
  int32_t EndSector() const { return tracks.empty() ? 0 : tracks.back().firstSector + tracks.back().sectors; }
};

// Where the drive is: libcdio's default drive (empty), a device node, or a BIN/CUE image.
struct DriveSource {
  enum class Kind { kDefault, kDevice, kImage };
  Kind kind = Kind::kDefault;
  std::string path;
  // From the text of the `CD_Drive` setting: empty is the default drive, a block or character
  // device or any path under /dev/ is a drive, anything else (also a path that does not exist
  // yet) is an image.
  static DriveSource FromSetting(const std::string& text);
};

}  // namespace quimbo::cdrom
