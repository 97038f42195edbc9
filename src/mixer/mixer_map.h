// MixerMap: what mixer discovery found on the card's driver (the open device, the line ids and the
// control descriptions the effects, the key slider and the CD line use), and MixerDevice, the
// operations over it: discovery, the voice line, closing, and reading and writing the effect
// states and the CD line. The effect states mirror the driver's: written by the commands and the
// key slider, read back on every tick.
//
// Threading: UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/mixer/mixer_api.h"

namespace quimbo {

struct MixerMap {
  mixer::HMIXER mixerHandle = 0;
  bool opened = false;
  uint32_t envLineId = mixer::kNoLine;
  uint32_t envChannels = 0;
  std::array<mixer::MIXERCONTROL, 4> envControls{};
  int envListIndex = 0;
  int envBypassIndex = 1;
  std::array<int, 3> envItemEffect{3, 2, 1};  // effect of list items 0..2: 1 hall, 2 pub, 3 stadium
  uint32_t voiceLineId = mixer::kNoLine;
  uint32_t voiceDestination = 0;
  std::array<mixer::MIXERCONTROL, 2> voiceControls{};
  int voiceMuteIndex = 0;
  int voiceSwitchIndex = 1;
  uint32_t keyLineId = mixer::kNoLine;
  mixer::MIXERCONTROL keyControl{};
  uint32_t cdLineId = mixer::kNoLine;
  std::array<mixer::MIXERCONTROL, 2> cdControls{};
};

class MixerDevice {
 public:
  using WindowCallback = mixer::MixerDriver::ChangeCallback;

  // `api` may be set later (the program makes it at discovery); until then nothing is found.
  explicit MixerDevice(mixer::MixerApi* api = nullptr) : api_(api) {}
  void SetApi(mixer::MixerApi* api) { api_ = api; }
  mixer::MixerApi* Api() const { return api_; }
  // The program's mixer: the card's driver from its module beside the program (no device when
  // the module cannot be loaded).
  void UseProgramMixer();

  // Finds the first device shaped like the card's driver and keeps it open; reads the effect
  // states. `window` receives the device's change messages.
  bool DiscoverMixer(WindowCallback window = {});
  // Opens the voice path (writes 0 to the voice destination's mute switch).
  void ApplyVoiceLine();
  void CloseMixer();

  void ReadEnvironment();
  void ApplyEnvironment();
  void ReadVoiceSuppression();
  void ApplyVoiceSuppression();
  void ReadKeyShift();
  void ApplyKeyShift();
  // The player's volume (-3000..0) and mute onto the CD line.
  void ApplyVolumeToCdLine(int32_t volume);
  void ApplyMuteToCdLine(bool mute);

  MixerMap map;
  // The effect states, mirrors of the driver's.
  int32_t environment = -2;
  int32_t voiceSuppression = 0;
  int32_t keyShift = 0;

 private:
  bool SearchDevices(uint32_t count, const WindowCallback& window);
  void ReadLinesAndControls();
  std::vector<uint32_t> Read(const mixer::MIXERCONTROL& control, uint32_t channels, uint32_t items);
  void Write(const mixer::MIXERCONTROL& control, uint32_t channels, uint32_t items, std::vector<uint32_t> values);
  // Among the first two CD-line controls, the one of `type` (the second when both are); null when
  // neither is.
  const mixer::MIXERCONTROL* CdControl(uint32_t type) const;

  mixer::MixerApi* api_;
  std::unique_ptr<mixer::MixerApi> programApi_;
};

}  // namespace quimbo
