// The card's mixer module (libquimbo_card_mixer.so): the card's controls and its mixer driver,
// with nothing else in it, so the program can load it at start-up for mixer discovery. The engine
// module links it, so the program's card follows the same controls.
//
// Threading: the entry is constant; see card_mixer_driver.h for the driver.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/card/card_controls.h"
#include "platform/mixer/mixer_api.h"

namespace quimbo::mixer {

// Bumped whenever MixerDriver, CardControls or this entry changes.
constexpr uint32_t kCardMixerAbiVersion = 1;

struct CardMixerEntry {
  uint32_t abiVersion;
  // A driver over the program-wide controls.
  std::unique_ptr<MixerDriver> (*createDriver)();
  card::CardControls& (*controls)();
};

constexpr const char* kCardMixerEntrySymbol = "quimbo_card_mixer_entry";
constexpr const char* kCardMixerModuleName = "libquimbo_card_mixer.so";

// The loaded module's entry, or nullptr when it cannot be loaded (one line on stderr says why).
// Reuses the module when the process already has it, else loads it from the program's folder.
const CardMixerEntry* LoadedCardMixer();

}  // namespace quimbo::mixer

extern "C" const quimbo::mixer::CardMixerEntry* quimbo_card_mixer_entry();
