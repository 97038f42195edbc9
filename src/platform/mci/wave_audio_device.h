// The real "waveaudio" driver: each recording is spooled to an unlinked temporary file in
// $XDG_RUNTIME_DIR (or $TMPDIR, or /tmp), never held in memory. A take runs the capture source
// into a ring deep enough for several seconds, and a writer thread of its own empties the ring
// into the spool, so a UI thread busy for seconds drops nothing. Play reads the spool back,
// converts it to the card's format and plays it on a wave-out voice of the card.
//
// Threading: the IWaveAudio methods on the owner (UI) thread. Per take, the capture's thread
// pushes into the ring (lock-free) and the writer thread pops and writes; per play, a player
// thread feeds the voice. The owner starts and joins those threads; what they share with it is
// atomics, the capture behind captureMu (the writer stops it after a write error), and the
// poster.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "platform/mci/wave_audio.h"

namespace quimbo::card {
class SoundCard;
}

namespace quimbo::mci {

struct WaveAudioOptions {
  // Null: the program-wide card, taken at the first play.
  std::shared_ptr<card::SoundCard> card;
  // Makes the input for a take; null: SDL2's capture.
  std::function<std::unique_ptr<CaptureSource>()> makeCapture;
  // Where the spool files go; empty: $XDG_RUNTIME_DIR, $TMPDIR, /tmp.
  std::string spoolFolder;
  // Seconds of sound the capture ring holds.
  double ringSeconds = 8.0;
};

class WaveAudioDevice final : public IWaveAudio {
 public:
  WaveAudioDevice(MciPoster poster, WaveAudioOptions options);
  ~WaveAudioDevice() override;

  MCIDEVICEID Open() override;
  MCIERROR Close(MCIDEVICEID id) override;
  MCIERROR SetFormat(MCIDEVICEID id, const WaveFormat& format) override;
  MCIERROR Seek(MCIDEVICEID id, uint32_t flags) override;
  MCIERROR Record(MCIDEVICEID id, uint32_t flags) override;
  MCIERROR Play(MCIDEVICEID id, uint32_t flags) override;
  MCIERROR Stop(MCIDEVICEID id) override;
  MCIERROR Save(MCIDEVICEID id, const std::string& path, std::string* cause) override;
  MCIERROR Status(MCIDEVICEID id, uint32_t item, uint32_t& value) override;
  uint64_t CommandSerial(MCIDEVICEID id) const override;

  // Bytes of sound the capture could not keep (ring full) in the device's takes so far.
  int64_t DroppedBytes(MCIDEVICEID id) const;

 private:
  struct Recording;
  Recording* Find(MCIDEVICEID id) const;
  void Notify(Recording& r, uint32_t code, uint64_t serial);
  // Starts a command with MCI_NOTIFY: the older one still waiting is SUPERSEDED.
  uint64_t TakeNotify(Recording& r, uint32_t flags);
  void EndTake(Recording& r);
  void EndPlay(Recording& r);
  void Writer(Recording* r);
  void Player(Recording* r, uint64_t serial);

  MciPoster poster_;
  WaveAudioOptions options_;
  std::map<MCIDEVICEID, std::unique_ptr<Recording>> devices_;
  MCIDEVICEID nextId_ = 1;
};

std::unique_ptr<IWaveAudio> CreateWaveAudio(MciPoster poster, std::shared_ptr<card::SoundCard> card);

}  // namespace quimbo::mci
