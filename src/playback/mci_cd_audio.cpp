/*
 * Turns the player's CD operations into driver commands on one device id. OpenCdDevice obtains the
 * id, the other operations send nothing while it is 0, and CloseCdDevice clears it. The driver is
 * fetched at each call and may be null.
 */
#include "playback/mci_cd_audio.h"

namespace quimbo {

using namespace mci;

// May still send commands, so the CdDriver must outlive this object.
MciCdAudio::~MciCdAudio() {
  if (cdDeviceId != 0) CloseCdDevice();
}

void MciCdAudio::OpenCdDevice() {
  if (cdDeviceId != 0) return;
  ICdAudio* d = driver_.Driver();
  if (!d) return;
  cdDeviceId = d->Open();
  if (cdDeviceId != 0) d->SetTimeFormat(cdDeviceId, MCI_FORMAT_TMSF);
}

void MciCdAudio::CloseCdDevice() {
  if (ICdAudio* d = driver_.Driver(); d && cdDeviceId != 0) {
    d->Stop(cdDeviceId);
    d->Close(cdDeviceId);
  }
  cdDeviceId = 0;
}

void MciCdAudio::StopCd() {
  if (ICdAudio* d = driver_.Driver(); d && cdDeviceId != 0) d->Stop(cdDeviceId);
}

void MciCdAudio::PlayCdRange(std::optional<uint32_t> from, uint32_t to) {
  ICdAudio* d = driver_.Driver();
  if (!d || cdDeviceId == 0) return;
  // Without a start, MCI_FROM is left out and the 0 passed is mere filler, not a position; the
  // drive goes on from where it stands.
  d->Play(cdDeviceId, MCI_NOTIFY | MCI_TO | (from ? MCI_FROM : 0), from.value_or(0), to);
}

void MciCdAudio::PauseCd() {
  if (ICdAudio* d = driver_.Driver(); d && cdDeviceId != 0) d->Pause(cdDeviceId);
}

uint32_t MciCdAudio::StatusOf(uint32_t item, uint32_t track) {
  uint32_t value = 0;
  if (ICdAudio* d = driver_.Driver(); d && cdDeviceId != 0) d->Status(cdDeviceId, item, track, value);
  return value;
}

uint32_t MciCdAudio::QueryCdMode() { return StatusOf(MCI_STATUS_MODE); }
uint32_t MciCdAudio::QueryCdPosition() { return StatusOf(MCI_STATUS_POSITION); }
ItemTags MciCdAudio::QueryTrackTags(uint32_t track) {
  CdTrackText text;
  if (ICdAudio* d = driver_.Driver(); d && cdDeviceId != 0) d->TrackText(cdDeviceId, track, text);
  return {text.title, text.performer, text.album};
}

uint32_t MciCdAudio::QueryTrackLength(uint32_t track) { return StatusOf(MCI_STATUS_LENGTH, track); }

}  // namespace quimbo
