// The drive over libcdio: a look at its state and table of contents, and readers of its audio.
// A real drive is read through libcdio-paranoia (error-corrected, verified reads); an image is
// read sector by sector, as a file needs no correction. libcdio's own log is silenced: it would
// print for ordinary cases (no disc) and end the process on some errors.
//
// Threading: a CdioDrive is used by one thread at a time (the drive watcher). Its looks may block
// for as long as the drive takes (seconds while a disc spins up), so they never run on the UI
// thread. Each SectorReader is used by one thread (the audio reader) and opens the disc on its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cdrom/cue_sheet.h"
#include "platform/cdrom/disc.h"

namespace quimbo::cdrom {

class CdioDrive {
 public:
  explicit CdioDrive(DriveSource source);
  ~CdioDrive();
  CdioDrive(const CdioDrive&) = delete;
  CdioDrive& operator=(const CdioDrive&) = delete;

  DriveState Look();
  const DriveSource& Source() const { return source_; }

 private:
  DriveState LookAtImage();
  DriveState LookAtDevice();

  const DriveSource source_;
  ImageLinks links_;
  // The image as last looked at: reused while neither file has changed.
  struct ImageStamp {
    int64_t cueBytes = -1, binBytes = -1;
    int64_t cueTime = 0, binTime = 0;
    std::string binPath;
    bool operator==(const ImageStamp&) const = default;
  };
  std::optional<ImageStamp> lastStamp_;
  DriveState lastImageState_;
  // The drive's disc as last read: its CD-Text is read again only for another table of contents.
  std::vector<TrackInfo> lastDeviceTracks_;
  DiscText lastDeviceText_;
};

// The CD-Text of `packs`, text packs as a drive hands them out (18 bytes each, without the
// 4-byte header of the read), for `tracks`, read as the drive's look reads a disc's.
DiscText DiscTextOfPacks(const uint8_t* packs, size_t bytes, const std::vector<TrackInfo>& tracks);

// Reads audio sectors one after another: 588 interleaved stereo frames of 16-bit PCM each.
class SectorReader {
 public:
  virtual ~SectorReader() = default;
  virtual bool Seek(int32_t sector) = 0;
  // The next sector into `frames` (2 × 588 values); false on a read error.
  virtual bool ReadNext(int16_t* frames) = 0;
};

enum class ReadMode { kAuto, kParanoia, kDirect };
// A reader of the disc now in the drive; nullptr when it cannot be opened. kAuto: paranoia for a
// drive, direct reads for an image.
std::unique_ptr<SectorReader> OpenSectorReader(const DriveSource& source, ReadMode mode = ReadMode::kAuto);

}  // namespace quimbo::cdrom
