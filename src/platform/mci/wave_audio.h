// The "waveaudio" device as the program calls it: open a new, empty recording, set its PCM
// format, record from its end until stopped, stop, play it from its start through the card's
// wave-out, save it to a named wave file, status (position and length in milliseconds, mode),
// close (which discards it). One object stands for the machine's wave audio driver; every Open
// gives a new device id on it. The real one (wave_audio_device.h) lives in the engine module.
//
// Threading: every method on the UI thread; none waits for the input or the output beyond
// starting or stopping them. Notifications go out through the driver's MciPoster from any
// thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mci/mci_types.h"
#include "platform/mci/wave_capture.h"

namespace quimbo::mci {

// Command flags of the wave device beyond those of mci_types.h.
constexpr uint32_t MCI_SEEK_TO_START = 0x100;
constexpr uint32_t MCI_SEEK_TO_END = 0x200;

class IWaveAudio {
 public:
  virtual ~IWaveAudio() = default;
  // MCI_OPEN of type "waveaudio" with an empty element: a new recording in 16-bit stereo
  // 44100 Hz until SetFormat says otherwise; 0 when no recording can be spooled.
  virtual MCIDEVICEID Open() = 0;
  // MCI_CLOSE: ends a take or a play (ABORTED) and discards the recording.
  virtual MCIERROR Close(MCIDEVICEID id) = 0;
  // MCI_SET of the wave format. A recording already made in another format is discarded.
  virtual MCIERROR SetFormat(MCIDEVICEID id, const WaveFormat& format) = 0;
  // MCI_SEEK with MCI_SEEK_TO_START or MCI_SEEK_TO_END.
  virtual MCIERROR Seek(MCIDEVICEID id, uint32_t flags) = 0;
  // MCI_RECORD: records from the current end until stopped; with MCI_NOTIFY the take's end is
  // notified (ABORTED by Stop or Close, SUPERSEDED by a newer command with MCI_NOTIFY, FAILURE
  // when the spool cannot be written: what was recorded up to there is kept).
  virtual MCIERROR Record(MCIDEVICEID id, uint32_t flags) = 0;
  // MCI_PLAY: plays the recording from its start; SUCCESSFUL once it has been heard.
  virtual MCIERROR Play(MCIDEVICEID id, uint32_t flags) = 0;
  // MCI_STOP: ends a take or a play.
  virtual MCIERROR Stop(MCIDEVICEID id) = 0;
  // MCI_SAVE to `path`: written beside it and renamed over it, so a failed save leaves an
  // existing file whole. On an error `cause` (when given) says why.
  virtual MCIERROR Save(MCIDEVICEID id, const std::string& path, std::string* cause) = 0;
  // MCI_STATUS: MCI_STATUS_POSITION and MCI_STATUS_LENGTH in milliseconds, MCI_STATUS_MODE.
  virtual MCIERROR Status(MCIDEVICEID id, uint32_t item, uint32_t& value) = 0;
  // The serial of the newest command given MCI_NOTIFY on `id` (0: none).
  virtual uint64_t CommandSerial(MCIDEVICEID id) const = 0;
};

}  // namespace quimbo::mci
