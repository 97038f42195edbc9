#include "playback/cd_poller.h"

#include <cstdio>

namespace quimbo {

using namespace mci;

std::string CdTrackName(int track) {
  char name[32];
  std::snprintf(name, sizeof name, track < 10 ? "Track0%d.cda" : "Track%d.cda", track);
  return name;
}

void CdPoller::PollCdDrive() {
  if (!checkAudioCd || player_.DeviceId() != 0) return;
  ICdAudio* d = driver_.Driver();
  if (!d) return;
  const MCIDEVICEID local = d->Open();
  if (local == 0) return;
  // A failed status query answers 0, like a valid one.
  auto status = [&](uint32_t item, uint32_t track = 0) {
    uint32_t value = 0;
    d->Status(local, item, track, value);
    return value;
  };
  if (!cdTracksListed) {
    if (status(MCI_STATUS_MEDIA_PRESENT) != 0) {
      cdTracksListed = true;
      const uint32_t n = status(MCI_STATUS_NUMBER_OF_TRACKS);
      for (uint32_t i = 1; i <= n && i <= 99; ++i) {
        // Named by the disc's CD-Text as a file is by its tags; a track without keeps its TrackNN name.
        CdTrackText text;
        d->TrackText(local, i, text);
        playlist_.AppendItem(MeasuredItem(CdTrackName(static_cast<int>(i)), static_cast<double>(status(MCI_STATUS_LENGTH, i)),
                                          {text.title, text.performer, text.album}));
      }
    }
  } else if (status(MCI_STATUS_MODE) == MCI_MODE_OPEN) {
    playlist_.RemoveCdTracks();
    cdTracksListed = false;
  }
  d->Close(local);
}

}  // namespace quimbo
