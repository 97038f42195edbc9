// The machine's "cdaudio" driver over the cdrom layer: a drive watcher started with the driver,
// device ids, and one play at a time on the drive, read by an AudioReader into a voice on the
// card's CD line (whose gain and mute are the line's own, not the media players').
//
// A play ends with one notification to the device that asked for it (when it gave MCI_NOTIFY):
// SUCCESSFUL once its `to` has been heard, SUPERSEDED when a newer play replaces it, ABORTED on
// stop or close, FAILURE when the disc goes away or cannot be read. Position is what has been
// heard, not what has been read ahead.
//
// Threading: the ICdAudio methods on one thread (the UI thread), which never waits on the drive:
// a play that ends is told to stop and retired, and its reader thread is joined once it has
// finished. A reader reports its end through OnReaderEnd. mu_ guards play_ and its notification
// fields (owner, serial, notify, ended, endCode), which both threads touch. gate_ guards
// lineOwner_ and every producer call on the card's voice, so a retired reader still finishing
// a sector can never write into the next play's sound. Everything else is the UI thread's.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cdrom/audio_reader.h"
#include "platform/cdrom/drive_watcher.h"
#include "platform/mci/cd_audio.h"

namespace quimbo::card {
class SoundCard;
class WaveOutVoice;
}

namespace quimbo::mci {

struct CdAudioOptions {
  cdrom::DriveSource source;
  cdrom::ReadMode readMode = cdrom::ReadMode::kAuto;
  cdrom::DriveWatcher::Options watch;
  // Null: the program-wide card, taken at the first play.
  std::shared_ptr<card::SoundCard> card;
};

class CdAudioDevice final : public ICdAudio {
 public:
  CdAudioDevice(MciPoster poster, CdAudioOptions options);
  ~CdAudioDevice() override;
  CdAudioDevice(const CdAudioDevice&) = delete;
  CdAudioDevice& operator=(const CdAudioDevice&) = delete;

  MCIDEVICEID Open() override;
  MCIERROR Close(MCIDEVICEID id) override;
  MCIERROR SetTimeFormat(MCIDEVICEID id, uint32_t format) override;
  MCIERROR Play(MCIDEVICEID id, uint32_t flags, uint32_t from, uint32_t to) override;
  MCIERROR Stop(MCIDEVICEID id) override;
  MCIERROR Pause(MCIDEVICEID id) override;
  MCIERROR Status(MCIDEVICEID id, uint32_t item, uint32_t track, uint32_t& value) override;
  MCIERROR TrackText(MCIDEVICEID id, uint32_t track, CdTrackText& text) override;
  uint64_t PlaySerial(MCIDEVICEID id) const override;

  const cdrom::DriveWatcher& Watcher() const { return *watcher_; }

 private:
  struct PlayState;
  class LineSink;
  // A place on the disc: a sector and a frame inside it.
  struct Spot {
    int32_t sector = 0;
    int frame = 0;
  };

  bool Known(MCIDEVICEID id) const { return devices_.count(id) != 0; }
  // A position in the device's time format as a sector; -1 when it names no place on the disc.
  int32_t ToSector(MCIDEVICEID id, uint32_t position, const cdrom::DriveState& drive) const;
  uint32_t FromSector(MCIDEVICEID id, int32_t sector, bool rangeEnd, const cdrom::DriveState& drive) const;
  Spot Heard() const;
  // Ends the current play with `code` (posted when it asked for notification) and stops it.
  void EndPlay(uint32_t code);
  void OnReaderEnd(const PlayState* play, cdrom::AudioReader::End end);
  bool EnsureLine();
  // Joins the retired plays whose readers have finished.
  void ReapRetired();

  MciPoster poster_;
  CdAudioOptions options_;
  std::unique_ptr<cdrom::DriveWatcher> watcher_;
  struct Device {
    uint32_t timeFormat = MCI_FORMAT_MSF;
    uint64_t playSerial = 0;
  };
  std::map<MCIDEVICEID, Device> devices_;
  MCIDEVICEID nextId_ = 1;
  uint64_t nextSerial_ = 1;

  std::shared_ptr<card::SoundCard> card_;
  card::WaveOutVoice* voice_ = nullptr;
  std::mutex gate_;
  uint64_t lineOwner_ = 0;  // the segment of the play whose reader may write; 0: none

  mutable std::mutex mu_;
  std::unique_ptr<PlayState> play_;
  std::vector<std::unique_ptr<PlayState>> retired_;  // UI thread only
  Spot rest_;  // where the drive is when no play holds a position
  bool restAtEnd_ = false;  // rest_ is the end of the last range played
};

// The driver for the engine's entry table: `drive` is the CD_Drive setting's text.
std::unique_ptr<ICdAudio> CreateCdAudio(MciPoster poster, const std::string& drive, std::shared_ptr<card::SoundCard> card);

}  // namespace quimbo::mci
