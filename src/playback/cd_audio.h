// The player's CD audio device as the transport, the seek bar and the end-of-item handling use
// it, with the position and length encodings and the helpers that read a CD item.
//
// Positions are TMSF: track in bits 0-7, minutes 8-15, seconds 16-23, frames 24-31, counted from
// the start of that track. Lengths are MSF: minutes in bits 0-7, seconds 8-15, frames 16-23
// (75 frames to the second); a CD item's duration is that value stored as a double.
//
// Threading: UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "playlist/playlist.h"

namespace quimbo {

constexpr uint32_t kMciModePlay = 526;
constexpr uint32_t kMciModeOpen = 530;

constexpr uint32_t Tmsf(uint32_t track, uint32_t minutes, uint32_t seconds, uint32_t frames) {
  return (track & 0xFF) | (minutes & 0xFF) << 8 | (seconds & 0xFF) << 16 | (frames & 0xFF) << 24;
}
constexpr uint32_t TmsfTrack(uint32_t tmsf) { return tmsf & 0xFF; }
constexpr uint32_t TmsfMinutes(uint32_t tmsf) { return (tmsf >> 8) & 0xFF; }
constexpr uint32_t TmsfSeconds(uint32_t tmsf) { return (tmsf >> 16) & 0xFF; }
constexpr uint32_t TmsfFrames(uint32_t tmsf) { return (tmsf >> 24) & 0xFF; }

// The track number named by a CD item's path: the digits after the last 'k' (Track05.cda,
// D:\disk\Track07.cda) up to the last '.', read like atoi (blanks and a sign first); 0 when
// there are none, or no '.' after the last 'k'. Only the low 8 bits select a track.
int TrackNumber(std::string_view path);
// The track a CD item's path selects: the low 8 bits of its TrackNumber.
uint32_t CdTrackOf(std::string_view path);
// The end of track `track` whose MSF length is `msfLength`: the length read as a position inside
// the track.
uint32_t TrackEnd(uint32_t track, uint32_t msfLength);
// A CD item's duration as the 32-bit MSF value it stores (0 for a value that is not one).
uint32_t MsfOf(double duration);

// The device the player holds (opened on demand). Every call but OpenCdDevice goes unanswered
// when the device is not open; callers check DeviceId() first where the behaviour depends on it.
class CdAudio {
 public:
  virtual ~CdAudio() = default;

  // 0 while the device is not open.
  virtual uint32_t DeviceId() const = 0;
  // Opens the default CD audio device in TMSF format when none is open; DeviceId() stays 0 when
  // that fails.
  virtual void OpenCdDevice() = 0;
  // Stops (waiting) and closes; DeviceId() is 0 after. A pending play ends as aborted.
  virtual void CloseCdDevice() = 0;
  // Stops the drive, waiting, and keeps the device open.
  virtual void StopCd() = 0;
  // Plays from `from` (or on from where the drive stands) to `to`, both TMSF; the view is told
  // SUCCESSFUL when `to` is reached, and a newer play or a stop supersedes or aborts that.
  virtual void PlayCdRange(std::optional<uint32_t> from, uint32_t to) = 0;
  // Pauses, waiting; the drive holds its position.
  virtual void PauseCd() = 0;
  virtual uint32_t QueryCdMode() = 0;
  // What has been heard, as TMSF.
  virtual uint32_t QueryCdPosition() = 0;
  // MSF length of `track`; 0 when there is no such track.
  virtual uint32_t QueryTrackLength(uint32_t track) = 0;
  // The disc's CD-Text of `track` as tags: its title, its performer (else the disc's) as the
  // artist, the disc's title as the album; empty where the disc names nothing.
  virtual ItemTags QueryTrackTags(uint32_t /*track*/) { return {}; }
};

}  // namespace quimbo
