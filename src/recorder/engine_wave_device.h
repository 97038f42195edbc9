// The recorder's wave device over the engine module's "waveaudio" driver. The module is loaded
// at the first open (as the media player loads it at the first file), so start-up stays free of
// the sound libraries. Notifications of the driver need no action here: the recorder polls the
// position. UI thread only.
#pragma once

#include <memory>

#include "recorder/recorder_state.h"

namespace quimbo {
namespace mci {
class IWaveAudio;
}

class EngineWaveDevice : public WaveDevice {
 public:
  EngineWaveDevice();
  ~EngineWaveDevice() override;

  uint16_t OpenNewRecording() override;
  void SetFormat(uint16_t device, const WaveFormat& format) override;
  void SeekToStart(uint16_t device) override;
  void SeekToEnd(uint16_t device) override;
  bool Record(uint16_t device) override;
  void Stop(uint16_t device) override;
  void Play(uint16_t device) override;
  bool Save(uint16_t device, const std::string& path, std::string* error) override;
  std::optional<int64_t> PositionMs(uint16_t device) override;
  bool Recording(uint16_t device) override;
  void Close(uint16_t device) override;

 private:
  mci::IWaveAudio* Driver(bool load);

  std::unique_ptr<mci::IWaveAudio> driver_;
  bool tried_ = false;
};

}  // namespace quimbo
