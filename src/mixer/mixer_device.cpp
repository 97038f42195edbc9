// Threading: UI thread only (see mixer_map.h).
#include <strings.h>

#include "mixer/mixer_map.h"
#include "mixer/slider_math.h"
#include "platform/mixer/card_mixer_entry.h"

namespace quimbo {

using namespace mixer;

namespace {
constexpr uint32_t kQuery = MIXER_OBJECTF_HMIXER;

// Sets the one field a lookup goes by and leaves the rest at their defaults. The
// MIXER_GETLINEINFOF flag passed to GetLineInfo has to name the same field.
MIXERLINE LineQuery(uint32_t MIXERLINE::*field, uint32_t value) {
  MIXERLINE line;
  line.*field = value;
  return line;
}
}  // namespace

// programApi_ owns the new MixerApi and api_ only points at it, so the two have to change
// together.
void MixerDevice::UseProgramMixer() {
  std::vector<std::unique_ptr<MixerDriver>> drivers;
  if (const CardMixerEntry* card = LoadedCardMixer()) drivers.push_back(card->createDriver());
  programApi_ = std::make_unique<MixerApi>(std::move(drivers));
  api_ = programApi_.get();
}

// Returns at once while a mixer is open. Otherwise the order matters: the search supplies the
// handle and two line ids, ReadLinesAndControls uses them to fill in the controls, and the three
// reads after it take their values from those controls. opened is set last, after all of them.
bool MixerDevice::DiscoverMixer(WindowCallback window) {
  if (map.opened) return true;
  if (!api_) return false;
  const uint32_t n = api_->GetNumDevs();
  if (n == 0) return false;
  // A fresh search: nothing of an earlier device may count for this one.
  map = MixerMap{};
  if (!SearchDevices(n, window)) return false;
  ReadLinesAndControls();
  ReadEnvironment();
  ReadVoiceSuppression();
  ReadKeyShift();
  map.opened = true;
  return true;
}

bool MixerDevice::SearchDevices(uint32_t count, const WindowCallback& window) {
  for (uint32_t dev = 0; dev < count; ++dev) {
    MIXERCAPS caps;
    api_->GetDevCaps(dev, caps);
    if (caps.cDestinations <= 3) continue;
    HMIXER handle = 0;
    if (api_->Open(handle, dev, window, 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR) continue;
    for (uint32_t d = 0; d < caps.cDestinations; ++d) {
      MIXERLINE line = LineQuery(&MIXERLINE::dwDestination, d);
      if (api_->GetLineInfo(handle, line, kQuery | MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR) continue;
      // Lines are known by their shape, not their name: 3 connections with 4 controls is the
      // environment line, 1 connection with 2 controls the voice line. If several destinations
      // fit, the last one stays.
      if (line.cConnections == 3 && line.cControls == 4) map.envLineId = line.dwLineID;
      if (line.cConnections == 1 && line.cControls == 2) map.voiceLineId = line.dwLineID;
    }
    if (map.envLineId != kNoLine && map.voiceLineId != kNoLine) {
      map.mixerHandle = handle;
      return true;
    }
    // Both lines must come from one device. Without this reset, an environment line found here
    // could be paired with a voice line of the next device.
    map.envLineId = map.voiceLineId = kNoLine;
    api_->Close(handle);
  }
  return false;
}

void MixerDevice::ReadLinesAndControls() {
  const HMIXER h = map.mixerHandle;
  std::vector<MIXERCONTROL> controls;

  MIXERLINE cd = LineQuery(&MIXERLINE::dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC);
  if (api_->GetLineInfo(h, cd, kQuery | MIXER_GETLINEINFOF_COMPONENTTYPE) == MMSYSERR_NOERROR) {
    map.cdLineId = cd.dwLineID;
    if (api_->GetLineControls(h, cd.dwLineID, cd.cControls, controls, kQuery | MIXER_GETLINECONTROLSF_ALL) ==
        MMSYSERR_NOERROR) {
      // Room for two: further controls of the line are not kept.
      for (size_t i = 0; i < controls.size() && i < map.cdControls.size(); ++i) map.cdControls[i] = controls[i];
    }
  }

  MIXERLINE env = LineQuery(&MIXERLINE::dwLineID, map.envLineId);
  if (api_->GetLineInfo(h, env, kQuery | MIXER_GETLINEINFOF_LINEID) == MMSYSERR_NOERROR) map.envChannels = env.cChannels;
  MIXERLINE voice = LineQuery(&MIXERLINE::dwLineID, map.voiceLineId);
  if (api_->GetLineInfo(h, voice, kQuery | MIXER_GETLINEINFOF_LINEID) == MMSYSERR_NOERROR) {
    map.voiceDestination = voice.dwDestination;
  }
  // The key line is source 0 of the voice line's destination, so voiceDestination has to be read
  // before this query.
  MIXERLINE key;
  key.dwDestination = map.voiceDestination;
  key.dwSource = 0;
  if (api_->GetLineInfo(h, key, kQuery | MIXER_GETLINEINFOF_SOURCE) == MMSYSERR_NOERROR) map.keyLineId = key.dwLineID;

  if (api_->GetLineControls(h, map.envLineId, 4, controls, kQuery | MIXER_GETLINECONTROLSF_ALL) == MMSYSERR_NOERROR) {
    for (size_t i = 0; i < controls.size() && i < map.envControls.size(); ++i) {
      map.envControls[i] = controls[i];
      // The positions of the item list and the bypass switch are found by type, so the card may
      // order its controls freely. A type that is not found leaves its index as MixerMap{} set it.
      if (controls[i].dwControlType == MIXERCONTROL_CONTROLTYPE_MUX) map.envListIndex = static_cast<int>(i);
      else if (controls[i].dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE) map.envBypassIndex = static_cast<int>(i);
    }
  }
  const MIXERCONTROL& list = map.envControls[map.envListIndex];
  std::vector<std::string> names;
  if (api_->GetControlListText(h, {list.dwControlID, map.envChannels, list.cMultipleItems}, names,
                               kQuery | MIXER_GETCONTROLDETAILSF_LISTTEXT) == MMSYSERR_NOERROR) {
    // Room for three names: further items are not named.
    for (size_t k = 0; k < names.size() && k < map.envItemEffect.size(); ++k) {
      // Maps an item's position to the effect number used by environment, in any letter case: a
      // card that lists Stadium, Hall, Pub gives 3, 1, 2.
      const char* name = names[k].c_str();
      if (strcasecmp(name, "hall") == 0) map.envItemEffect[k] = 1;
      else if (strcasecmp(name, "pub") == 0) map.envItemEffect[k] = 2;
      else if (strcasecmp(name, "stadium") == 0) map.envItemEffect[k] = 3;
    }
  }

  if (api_->GetLineControls(h, map.voiceLineId, 2, controls, kQuery | MIXER_GETLINECONTROLSF_ALL) ==
      MMSYSERR_NOERROR) {
    for (size_t i = 0; i < controls.size() && i < map.voiceControls.size(); ++i) {
      map.voiceControls[i] = controls[i];
      if (controls[i].dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE) map.voiceMuteIndex = static_cast<int>(i);
      else if (controls[i].dwControlType == MIXERCONTROL_CONTROLTYPE_ONOFF) map.voiceSwitchIndex = static_cast<int>(i);
    }
  }
  if (api_->GetLineControls(h, map.keyLineId, 1, controls, kQuery | MIXER_GETLINECONTROLSF_ALL) == MMSYSERR_NOERROR &&
      !controls.empty()) {
    map.keyControl = controls[0];
  }
}

// Line ids and controls stay in map until the next DiscoverMixer replaces it. With the handle at
// 0, Read returns zeros and Write does nothing.
void MixerDevice::CloseMixer() {
  if (api_ && map.mixerHandle != 0) api_->Close(map.mixerHandle);
  map.mixerHandle = 0;
  map.opened = false;
}

// The result always has the length ValueCount gives, and stays all zeros when no mixer is open.
// The callers that take element 0 directly need that length to be at least 1.
std::vector<uint32_t> MixerDevice::Read(const MIXERCONTROL& control, uint32_t channels, uint32_t items) {
  std::vector<uint32_t> values(ValueCount({control.dwControlID, channels, items}), 0);
  if (api_ && map.mixerHandle != 0) {
    api_->GetControlDetails(map.mixerHandle, {control.dwControlID, channels, items}, values,
                            kQuery | MIXER_GETCONTROLDETAILSF_VALUE);
  }
  return values;
}

void MixerDevice::Write(const MIXERCONTROL& control, uint32_t channels, uint32_t items, std::vector<uint32_t> values) {
  if (!api_ || map.mixerHandle == 0) return;
  // Brings the list to the length the request describes: missing values become 0 and surplus ones
  // are dropped.
  values.resize(ValueCount({control.dwControlID, channels, items}), 0);
  api_->SetControlDetails(map.mixerHandle, {control.dwControlID, channels, items}, values,
                          kQuery | MIXER_SETCONTROLDETAILSF_VALUE);
}

// Writing 0 to the mute control unmutes the voice line.
void MixerDevice::ApplyVoiceLine() {
  const MIXERCONTROL& mute = map.voiceControls[map.voiceMuteIndex];
  Write(mute, 1, mute.cMultipleItems, {0});
}

void MixerDevice::ReadEnvironment() {
  const MIXERCONTROL& list = map.envControls[map.envListIndex];
  std::vector<uint32_t> items = Read(list, map.envChannels, list.cMultipleItems);
  // The loop below reads three items, however few the card's list has.
  items.resize(std::max<size_t>(items.size(), 3), 0);
  const uint32_t bypass = Read(map.envControls[map.envBypassIndex], 1, 0)[0];
  // Bypass outranks the list: ApplyEnvironment leaves an item selected even for environment 0, so
  // the list alone cannot tell that the effect is off.
  if (bypass != 0) {
    environment = 0;
    return;
  }
  for (int k = 0; k < 3; ++k) {
    // If several items are set, the last one counts; if none is, environment keeps its earlier
    // value.
    if (items[k] != 0) environment = map.envItemEffect[k];
  }
}

// Selects one list item for the effect and sets the bypass only for environment 0. With
// envItemEffect 3, 1, 2, environment 1 writes items 0, 1, 0 and bypass 0, while environment 0
// writes items 0, 0, 1 and bypass 1.
void MixerDevice::ApplyEnvironment() {
  std::vector<uint32_t> items(3, 0);
  uint32_t bypass = 0;
  const auto mark = [&](int effect) {
    for (int k = 0; k < 3; ++k) {
      if (map.envItemEffect[k] == effect) {
        items[k] = 1;
        return;
      }
    }
    // No item carries this effect, so the first is selected rather than none.
    items[0] = 1;
  };
  if (environment == 0) {
    bypass = 1;
    mark(2);  // parked on the pub item
  } else if (environment >= 1 && environment <= 3) {
    mark(environment);
  }
  // The list goes out before the switch, so when the bypass is lifted the new item is already
  // selected.
  const MIXERCONTROL& list = map.envControls[map.envListIndex];
  Write(list, 1, list.cMultipleItems, items);
  const MIXERCONTROL& bypassSwitch = map.envControls[map.envBypassIndex];
  Write(bypassSwitch, 1, bypassSwitch.cMultipleItems, {bypass});
}

void MixerDevice::ReadVoiceSuppression() {
  voiceSuppression = Read(map.voiceControls[map.voiceSwitchIndex], 1, 0)[0] != 0 ? 1 : 0;
}

void MixerDevice::ApplyVoiceSuppression() {
  const MIXERCONTROL& s = map.voiceControls[map.voiceSwitchIndex];
  Write(s, 1, s.cMultipleItems, {voiceSuppression != 0 ? 1u : 0u});
}

void MixerDevice::ReadKeyShift() { keyShift = KeyShiftOf(Read(map.keyControl, 1, 0)[0]); }

void MixerDevice::ApplyKeyShift() { Write(map.keyControl, 1, 0, {KeyValueOf(keyShift)}); }

// Finds a control of the CD line by type, so fader and mute may come in either order; if both have
// the type, the second is taken. The pointer leads into map, so it must not be kept across a
// DiscoverMixer that replaces map's contents.
const MIXERCONTROL* MixerDevice::CdControl(uint32_t type) const {
  if (map.cdControls[1].dwControlType == type) return &map.cdControls[1];
  if (map.cdControls[0].dwControlType == type) return &map.cdControls[0];
  return nullptr;
}

void MixerDevice::ApplyVolumeToCdLine(int32_t volume) {
  const MIXERCONTROL* fader = CdControl(MIXERCONTROL_CONTROLTYPE_VOLUME);
  if (!fader) return;  // neither of the first two controls is a volume: nothing is written
  // The fader's own maximum goes into the conversion, because the range belongs to the control and
  // not to this program.
  const uint32_t value = CdLineValue(volume, fader->Bounds.dwMaximum);
  Write(*fader, 2, fader->cMultipleItems, {value, value});
}

void MixerDevice::ApplyMuteToCdLine(bool mute) {
  const MIXERCONTROL* sw = CdControl(MIXERCONTROL_CONTROLTYPE_MUTE);
  if (!sw) return;
  Write(*sw, 1, sw->cMultipleItems, {mute ? 1u : 0u});
}

}  // namespace quimbo
