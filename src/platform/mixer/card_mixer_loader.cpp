// Finds the card's mixer module (modules::FindEntry: beside the program, else in lib/quimbo). Loaded
// once, never unloaded.
#include <mutex>
#include <string>

#include "platform/base/log.h"
#include "platform/base/module_loader.h"
#include "platform/mixer/card_mixer_entry.h"

namespace quimbo::mixer {

namespace {

// The version is compared before the function pointers are looked at, since only a matching
// version promises that the entry has this layout.
bool Usable(const CardMixerEntry* entry, std::string& why) {
  if (entry && entry->abiVersion == kCardMixerAbiVersion && entry->createDriver && entry->controls) return true;
  why = "not a card mixer module of version " + std::to_string(kCardMixerAbiVersion);
  return false;
}

const CardMixerEntry* Load() {
  std::string error;
  if (const CardMixerEntry* e =
          modules::FindEntry<CardMixerEntry>(kCardMixerModuleName, kCardMixerEntrySymbol, Usable, error)) {
    return e;
  }
  log::Error("mixer", "no mixer: " + error);
  return nullptr;
}

}  // namespace

// Callers arriving during the first load wait for it. A failure is kept as well: later calls
// return null without another try or another log line.
const CardMixerEntry* LoadedCardMixer() {
  static std::once_flag once;
  static const CardMixerEntry* entry = nullptr;
  std::call_once(once, [] { entry = Load(); });
  return entry;
}

}  // namespace quimbo::mixer
