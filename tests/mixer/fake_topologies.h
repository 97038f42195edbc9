// Mixer topologies written as data for the discovery and value tests: the shape the card's
// driver presents, and the pieces the edge cases change.
#pragma once

#include "platform/mixer/fake_mixer_driver.h"

namespace quimbo::testmixer {

using namespace mixer;

// Control ids of the card-shaped topology.
enum : uint32_t {
  // These ids tie a topology together: the same id names the control on its line, its entry in
  // values and, for a list, its entry in listTexts. They must therefore be unique across all
  // lines.
  kPlaybackVolume = 1,
  kCdVolume = 10,
  kCdMute = 11,
  kEnvList = 20,
  kEnvBypass = 21,
  kEnvWet = 22,
  kEnvDecay = 23,
  kVoiceMute = 30,
  kVoiceSwitch = 31,
  kKeyFader = 40,
};
// Line ids: destinations 0x100 + d, sources 0x200 + 16 d + s.
constexpr uint32_t DestId(uint32_t d) { return 0x100 + d; }
// Each destination has room for 16 sources; s = 16 would give the id of the next destination's
// source 0. Source 1 of destination 0 is 0x201 and source 0 of destination 3 is 0x230.
constexpr uint32_t SourceId(uint32_t d, uint32_t s) { return 0x200 + 16 * d + s; }

// The default maximum of 1 suits switches; faders and volumes pass 0xFFFF. items stays 0 except
// for lists.
inline MIXERCONTROL Control(uint32_t id, uint32_t type, uint32_t items = 0, uint32_t max = 1) {
  MIXERCONTROL c;
  c.dwControlID = id;
  c.dwControlType = type;
  c.cMultipleItems = items;
  c.Bounds.dwMaximum = max;
  return c;
}

// connections is stored as the reported count and not checked against the Source lines, so a test
// can set the two separately.
inline FakeLine Destination(uint32_t d, uint32_t connections, std::vector<MIXERCONTROL> controls,
                            uint32_t channels = 2) {
  FakeLine l;
  l.line.dwDestination = d;
  l.line.dwLineID = DestId(d);
  l.line.cConnections = connections;
  l.line.cChannels = channels;
  l.line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_UNDEFINED;
  l.controls = std::move(controls);
  return l;
}

inline FakeLine Source(uint32_t d, uint32_t s, uint32_t type, std::vector<MIXERCONTROL> controls) {
  FakeLine l;
  l.isSource = true;
  l.line.dwDestination = d;
  l.line.dwSource = s;
  l.line.dwLineID = SourceId(d, s);
  l.line.dwComponentType = type;
  l.line.cChannels = 2;
  l.controls = std::move(controls);
  return l;
}

// The card's shape: playback (wave, CD), recording, environment, voice with the key line.
inline FakeTopology CardShaped() {
  FakeTopology t;
  t.lines = {
      Destination(0, 2, {Control(kPlaybackVolume, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 0xFFFF)}),
      Source(0, 0, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, {}),
      Source(0, 1, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC,
             {Control(kCdVolume, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 0xFFFF), Control(kCdMute, MIXERCONTROL_CONTROLTYPE_MUTE)}),
      Destination(1, 1, {Control(50, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 0xFFFF)}),
      Destination(2, 3,
                  {Control(kEnvList, MIXERCONTROL_CONTROLTYPE_MUX, 3), Control(kEnvBypass, MIXERCONTROL_CONTROLTYPE_MUTE),
                   Control(kEnvWet, MIXERCONTROL_CONTROLTYPE_FADER, 0, 0xFFFF),
                   Control(kEnvDecay, MIXERCONTROL_CONTROLTYPE_FADER, 0, 0xFFFF)}),
      Destination(3, 1,
                  {Control(kVoiceMute, MIXERCONTROL_CONTROLTYPE_MUTE), Control(kVoiceSwitch, MIXERCONTROL_CONTROLTYPE_ONOFF)}),
      Source(3, 0, MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, {Control(kKeyFader, MIXERCONTROL_CONTROLTYPE_FADER, 0, 0xFFFF)}),
  };
  // The list has two channels of three items, one channel after the other, so 1, 0, 0 twice
  // selects the first item, hall, on both.
  t.values = {{kCdVolume, {0xFFFF, 0xFFFF}}, {kCdMute, {0}},        {kEnvList, {1, 0, 0, 1, 0, 0}},
              {kEnvBypass, {0}},             {kEnvWet, {0x8000}},   {kEnvDecay, {0x8000}},
              {kVoiceMute, {1}},             {kVoiceSwitch, {0}},   {kKeyFader, {0x8080}}};
  t.listTexts = {{kEnvList, {"hall", "pub", "stadium"}}};
  return t;
}

// Lets a test alter one line of a finished topology, for example the CD line through SourceId(0,
// 1). The pointer leads into t.lines, so it holds only while that element stays in place. An
// unknown id gives nullptr.
inline FakeLine* LineOf(FakeTopology& t, uint32_t lineId) {
  for (FakeLine& l : t.lines) {
    if (l.line.dwLineID == lineId) return &l;
  }
  return nullptr;
}

}  // namespace quimbo::testmixer
