/*
 * Passes the recorder's calls on to a wave driver that is created on demand. OpenNewRecording must
 * come first, as it alone may create the driver; until then the other calls do nothing or answer
 * false or nullopt. The id it returns names the recording in the later calls, and 0 means that
 * none was opened.
 */
#include "recorder/engine_wave_device.h"

#include "platform/mci/wave_audio.h"
#include "platform/media/engine_loader.h"

namespace quimbo {

// Defined here, where IWaveAudio is complete: the header only declares it, and the unique_ptr must
// be able to delete it.
EngineWaveDevice::EngineWaveDevice() = default;
EngineWaveDevice::~EngineWaveDevice() = default;

mci::IWaveAudio* EngineWaveDevice::Driver(bool load) {
  if (!driver_ && load && !tried_) {
    // Set before the attempt, so a failed load is not repeated by this object and later opens
    // return 0.
    tried_ = true;
    if (const media::EngineEntry* engine = media::LoadedEngine(); engine && engine->createWaveAudio)
      driver_ = engine->createWaveAudio([](const mci::MciNotification&) {}, nullptr);
  }
  return driver_.get();
}

uint16_t EngineWaveDevice::OpenNewRecording() {
  mci::IWaveAudio* d = Driver(true);
  return d ? uint16_t(d->Open()) : 0;
}

void EngineWaveDevice::SetFormat(uint16_t device, const WaveFormat& f) {
  if (mci::IWaveAudio* d = Driver(false)) d->SetFormat(device, mci::WaveFormat{f.channels, f.sampleRate, f.bitsPerSample});
}

void EngineWaveDevice::SeekToStart(uint16_t device) {
  if (mci::IWaveAudio* d = Driver(false)) d->Seek(device, mci::MCI_SEEK_TO_START);
}

void EngineWaveDevice::SeekToEnd(uint16_t device) {
  if (mci::IWaveAudio* d = Driver(false)) d->Seek(device, mci::MCI_SEEK_TO_END);
}

bool EngineWaveDevice::Record(uint16_t device) {
  mci::IWaveAudio* d = Driver(false);
  // The driver answers 0 for success, which becomes true here.
  return d && device != 0 && d->Record(device, mci::MCI_NOTIFY) == 0;
}

void EngineWaveDevice::Stop(uint16_t device) {
  if (mci::IWaveAudio* d = Driver(false)) d->Stop(device);
}

void EngineWaveDevice::Play(uint16_t device) {
  if (mci::IWaveAudio* d = Driver(false)) d->Play(device, mci::MCI_NOTIFY);
}

bool EngineWaveDevice::Save(uint16_t device, const std::string& path, std::string* error) {
  mci::IWaveAudio* d = Driver(false);
  if (!d || device == 0) {
    if (error) *error = "nothing has been recorded";
    return false;
  }
  std::string cause;
  const bool ok = d->Save(device, path, &cause) == 0;
  // The driver's own cause is preferred; `error` is left untouched on success.
  if (!ok && error) *error = cause.empty() ? "the wave device refused the save" : cause;
  return ok;
}

std::optional<int64_t> EngineWaveDevice::PositionMs(uint16_t device) {
  mci::IWaveAudio* d = Driver(false);
  uint32_t value = 0;
  // nullopt keeps "no position" apart from a real position of 0.
  if (!d || device == 0 || d->Status(device, mci::MCI_STATUS_POSITION, value) != 0) return std::nullopt;
  return int64_t(value);
}

bool EngineWaveDevice::Recording(uint16_t device) {
  mci::IWaveAudio* d = Driver(false);
  uint32_t mode = 0;
  // A failed status query counts as not recording.
  return d && device != 0 && d->Status(device, mci::MCI_STATUS_MODE, mode) == 0 && mode == mci::MCI_MODE_RECORD;
}

void EngineWaveDevice::Close(uint16_t device) {
  if (mci::IWaveAudio* d = Driver(false)) d->Close(device);
}

}  // namespace quimbo
