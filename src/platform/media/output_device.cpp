/*
 * Keeps the chosen device's name and passes it to the engine: at once when the engine is known,
 * else when the loader hands the engine over.
 */
#include "platform/media/output_device.h"

#include <mutex>

#include "platform/media/engine_api.h"
#include "platform/media/engine_loader.h"

namespace quimbo::media {

namespace {
std::mutex mu;
std::string chosen;                  // guarded by mu
const EngineEntry* engine = nullptr;  // guarded by mu; set once the loader has it
}  // namespace

// Pointer and choice change hands under one lock, so a choice from another thread is either
// already in chosen or finds engine set.
void HandChoiceToEngine(const EngineEntry* entry) {
  std::lock_guard<std::mutex> lock(mu);
  engine = entry;
  if (engine && engine->chooseOutputDevice) engine->chooseOutputDevice(chosen);
}

std::vector<std::string> OutputDevices() {
  const EngineEntry* entry = LoadedEngine();
  return entry && entry->outputDevices ? entry->outputDevices() : std::vector<std::string>{};
}

void ChooseOutputDevice(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu);
  chosen = name;
  if (engine && engine->chooseOutputDevice) engine->chooseOutputDevice(chosen);
}

std::string ChosenOutputDevice() {
  std::lock_guard<std::mutex> lock(mu);
  return chosen;
}

}  // namespace quimbo::media
