// Finds the card's mixer module beside the program. Loaded once, never unloaded.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/mixer/card_mixer_entry.h"

namespace quimbo::mixer {

namespace {

const CardMixerEntry* TryLoad(const std::string& path, bool noLoad, std::string& error) {
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (noLoad ? RTLD_NOLOAD : 0));
  if (!handle) {
    const char* why = dlerror();
    error = path + ": " + (why ? why : "cannot be loaded");
    return nullptr;
  }
  using EntryFn = const CardMixerEntry* (*)();
  auto fn = reinterpret_cast<EntryFn>(dlsym(handle, kCardMixerEntrySymbol));
  const CardMixerEntry* entry = fn ? fn() : nullptr;
  if (!entry || entry->abiVersion != kCardMixerAbiVersion || !entry->createDriver || !entry->controls) {
    error = path + ": not a card mixer module of version " + std::to_string(kCardMixerAbiVersion);
    dlclose(handle);
    return nullptr;
  }
  return entry;  // the handle is kept for the life of the process
}

const CardMixerEntry* Load() {
  std::string error;
  if (const CardMixerEntry* e = TryLoad(kCardMixerModuleName, /*noLoad=*/true, error)) return e;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string folder = ec ? std::string(".") : exe.parent_path().string();
  if (const CardMixerEntry* e = TryLoad(folder + "/" + kCardMixerModuleName, /*noLoad=*/false, error)) return e;
  std::fprintf(stderr, "quimbo: no mixer: %s\n", error.c_str());
  return nullptr;
}

}  // namespace

const CardMixerEntry* LoadedCardMixer() {
  static std::once_flag once;
  static const CardMixerEntry* entry = nullptr;
  std::call_once(once, [] { entry = Load(); });
  return entry;
}

}  // namespace quimbo::mixer
