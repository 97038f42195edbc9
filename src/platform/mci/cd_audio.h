// The "cdaudio" device as the program calls it: open by type, close, time format, play from/to
// with notification, stop, pause and status. One object stands for the machine's CD audio
// driver; every Open gives a new device id on it. The real one (cd_audio_device.h) lives in the
// engine module; tests give fakes.
//
// Threading: every method on the UI thread. They never wait on the drive: status answers come
// from what the drive watcher last saw. Notifications go out through the driver's MciPoster.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mci/mci_types.h"

namespace quimbo::mci {

// A track's CD-Text as the device hands it up: valid UTF-8 without control characters, each
// field bounded; empty where the disc names nothing.
struct CdTrackText {
  std::string title;
  std::string performer;  // the track's own, else the disc's
  std::string album;      // the disc's title
  bool operator==(const CdTrackText&) const = default;
};

class ICdAudio {
 public:
  virtual ~ICdAudio() = default;
  // MCI_OPEN with MCI_OPEN_TYPE "cdaudio": the new device's id, or 0 when there is no drive and
  // no image. A new device works in MSF until told otherwise.
  virtual MCIDEVICEID Open() = 0;
  // MCI_CLOSE: ends the device's play (ABORTED).
  virtual MCIERROR Close(MCIDEVICEID id) = 0;
  // MCI_SET with MCI_SET_TIME_FORMAT.
  virtual MCIERROR SetTimeFormat(MCIDEVICEID id, uint32_t format) = 0;
  // MCI_PLAY; flags of MCI_NOTIFY, MCI_FROM, MCI_TO. Without MCI_FROM it plays on from where
  // the device is; without MCI_TO to the end of the disc.
  virtual MCIERROR Play(MCIDEVICEID id, uint32_t flags, uint32_t from, uint32_t to) = 0;
  virtual MCIERROR Stop(MCIDEVICEID id) = 0;
  virtual MCIERROR Pause(MCIDEVICEID id) = 0;
  // MCI_STATUS with MCI_STATUS_ITEM `item` (and MCI_TRACK `track` when not 0). `value` is left
  // alone on an error.
  virtual MCIERROR Status(MCIDEVICEID id, uint32_t item, uint32_t track, uint32_t& value) = 0;
  // The disc's CD-Text for track `track` (from 1), in the spirit of MCI_INFO: from the disc, or
  // from an image's cue sheet. MCIERR_DEVICE_NOT_READY without a disc, MCIERR_OUTOFRANGE for a
  // track the disc does not have; `text` is left alone on an error.
  virtual MCIERROR TrackText(MCIDEVICEID id, uint32_t track, CdTrackText& text) = 0;
  // The serial of the newest play the device `id` was given (0: none). A SUCCESSFUL or FAILURE
  // of an older one arrived late and stands for nothing any more.
  virtual uint64_t PlaySerial(MCIDEVICEID id) const = 0;
};

}  // namespace quimbo::mci
