#include "platform/media/engine_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace quimbo::media {

namespace {

// dlerror's text, led by the file it is about (dlerror names it for some failures only).
std::string Reason(const std::string& path, const char* fallback) {
  const char* why = dlerror();
  const std::string text = why ? why : fallback;
  return text.find(path) == std::string::npos ? path + ": " + text : text;
}

}  // namespace

const EngineEntry* LoadEngineFrom(const std::string& path, bool noLoad, std::string& error) {
  dlerror();
  // RTLD_LOCAL: the engine's FFmpeg and SDL symbols stay out of the program's namespace.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (noLoad ? RTLD_NOLOAD : 0));
  if (!handle) {
    error = Reason(path, noLoad ? "not loaded" : "cannot be loaded");
    return nullptr;
  }
  using EntryFn = const EngineEntry* (*)();
  auto fn = reinterpret_cast<EntryFn>(dlsym(handle, kEngineEntrySymbol));
  if (!fn) {
    error = Reason(path, "no engine entry");
    dlclose(handle);
    return nullptr;
  }
  const EngineEntry* entry = fn();
  if (!entry || entry->abiVersion != kEngineAbiVersion || !entry->create || !entry->probeDuration ||
      !entry->createWaveAudio || !entry->createMixerDriver || !entry->createCdAudio) {
    error = path + ": engine interface version " + (entry ? std::to_string(entry->abiVersion) : "none") +
            ", expected " + std::to_string(kEngineAbiVersion);
    dlclose(handle);
    return nullptr;
  }
  // The handle is kept for the life of the process on purpose.
  return entry;
}

namespace {

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

const EngineEntry* Load() {
  std::string error;
  if (const EngineEntry* e = LoadEngineFrom(kEngineModuleName, /*noLoad=*/true, error)) return e;
  const std::string folder = ProgramFolder();
  const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + kEngineModuleName;
  if (const EngineEntry* e = LoadEngineFrom(path, /*noLoad=*/false, error)) return e;
  std::fprintf(stderr, "quimbo: cannot load the media engine: %s\n", error.c_str());
  return nullptr;
}

}  // namespace

const EngineEntry* LoadedEngine() {
  static std::once_flag once;
  static const EngineEntry* entry = nullptr;
  std::call_once(once, [] { entry = Load(); });
  return entry;
}

}  // namespace quimbo::media
