/*
 * Finds the engine module's entry table and checks its version before handing it out; LoadedEngine
 * keeps its first result for the whole process, while LoadEngineFrom makes a new attempt at each
 * call.
 */
#include "platform/media/engine_loader.h"
#include "platform/media/output_device.h"

#include <mutex>

#include "platform/base/log.h"
#include "platform/base/module_loader.h"

namespace quimbo::media {

namespace {

bool Usable(const EngineEntry* entry, std::string& why) {
  // The version is tested before the pointers, so a mismatch stops the && before they are read
  // through a layout that may differ.
  if (entry && entry->abiVersion == kEngineAbiVersion && entry->create && entry->probeDuration &&
      entry->createWaveAudio && entry->createMixerDriver && entry->createCdAudio) {
    return true;
  }
  why = "engine interface version " + (entry ? std::to_string(entry->abiVersion) : std::string("none")) +
        ", expected " + std::to_string(kEngineAbiVersion);
  return false;
}

const EngineEntry* Load() {
  std::string error;
  if (const EngineEntry* e = modules::FindEntry<EngineEntry>(kEngineModuleName, kEngineEntrySymbol, Usable, error)) {
    return e;
  }
  log::Error("media", "cannot load the media engine: " + error);
  return nullptr;
}

}  // namespace

const EngineEntry* LoadEngineFrom(const std::string& path, bool noLoad, std::string& error) {
  return modules::LoadEntry<EngineEntry>(path, noLoad, kEngineEntrySymbol, Usable, error);
}

const EngineEntry* LoadedEngine() {
  static std::once_flag once;
  static const EngineEntry* entry = nullptr;
  // A failed load counts as done, so later calls return nullptr without a retry. Nothing run in
  // here may call LoadedEngine: call_once would deadlock on its own flag.
  std::call_once(once, [] {
    entry = Load();
    HandChoiceToEngine(entry);
  });
  return entry;
}

}  // namespace quimbo::media
