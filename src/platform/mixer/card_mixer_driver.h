// The software card's mixer driver: the topology mixer discovery recognises, over the card's
// controls (card_controls.h).
//
//   destination 0 "Playback" (speakers, 2 connections, no controls of its own)
//       source 0 "Wave" (wave out: the media player sets its own volume)
//       source 1 "CD Audio" (compact disc): VOLUME fader 0..0xFFFF per side, MUTE switch
//   destination 1 "Recording" (wave in, 1 connection: "Line In")
//   destination 2 "Environment" (3 connections: the rooms), 4 controls:
//       MUX "Room" with items hall, pub, stadium; MUTE "Bypass" (set: no effect);
//       FADER "Reverb Level" (0x8000 as designed, 0 none, 0xFFFF twice);
//       FADER "Reverb Decay" (0x8000 as designed, 0 half as long, 0xFFFF twice as long)
//   destination 3 "Voice" (1 connection), 2 controls: MUTE "Voice Path" (set: voice suppression
//       and key shift are out of the path), ONOFF "Voice Suppression"
//       source 0 "Key": FADER "Key" 0..0xFFFF in the nine bands of the key steps
//
// The CD fader follows the player's volume scale: 0xFFFF is full level, 0 is -30 dB, straight in
// dB between. Every write sends MM_MIXM_CONTROL_CHANGE to every open driver on the same controls.
//
// Threading: a driver is used from one thread (the UI thread); several drivers on the same
// controls may live on different threads (their listener list is guarded by a mutex; callbacks
// run on the writer's thread, outside the lock).
#pragma once

#include <memory>

#include "platform/card/card_controls.h"
#include "platform/mixer/mixer_api.h"

namespace quimbo::mixer {

// Line and control ids of the card's topology.
namespace card_ids {
constexpr uint32_t kCdVolume = 1, kCdMute = 2, kRoom = 3, kBypass = 4, kReverbLevel = 5, kReverbDecay = 6,
                   kVoicePath = 7, kVoiceSuppression = 8, kKey = 9;
}  // namespace card_ids

std::unique_ptr<MixerDriver> MakeCardMixerDriver(card::CardControls& controls);

// The step of the key fader's value (the bands of the key-step table), and the linear gain of a CD
// fader value.
int KeyStepOfFader(uint32_t value);
float CdGainOfFader(uint32_t value);

}  // namespace quimbo::mixer
