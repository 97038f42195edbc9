// Threading: see sdl_backend.h. latency_ and sink_ are written before the device is unpaused
// and not changed until it is closed, so SDL's thread reads them without a guard.
#include "platform/card/sdl_backend.h"

#include <SDL2/SDL.h>

#include <mutex>
#include <string>

#include "platform/base/log.h"

#include "platform/base/log.h"
#include "platform/card/sdl_names.h"

namespace quimbo::card {

namespace {
constexpr int kBufferFrames = 1024;
constexpr int kFallbackRate = 48000;

std::mutex choiceMutex;
std::string chosenDevice;  // guarded by choiceMutex
}  // namespace

void SetOutputDeviceName(const std::string& name) {
  std::lock_guard<std::mutex> lock(choiceMutex);
  chosenDevice = name;
}

std::string OutputDeviceName() {
  std::lock_guard<std::mutex> lock(choiceMutex);
  return chosenDevice;
}

std::vector<std::string> OutputDeviceNames() {
  std::vector<std::string> names;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  NameSdlAudio("Playback");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
  const int n = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < n; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

SdlBackend::~SdlBackend() {
  Close();
  if (subsystemUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlBackend::InitSubsystem() {
  // Audio brings up SDL's event layer, which would take SIGINT and SIGTERM for an event queue
  // nobody reads: Ctrl+C and a session's logout could no longer end the program.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  NameSdlAudio("Playback");
  if (!subsystemUp_) subsystemUp_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return subsystemUp_;
}

int SdlBackend::PreferredRate() {
  if (!InitSubsystem()) return kFallbackRate;
  SDL_AudioSpec spec{};
  char* name = nullptr;
  if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0) {
    SDL_free(name);
    if (spec.freq >= 8000 && spec.freq <= 384000) return spec.freq;
  }
  return kFallbackRate;
}

bool SdlBackend::Open(AudioSink& sink, int rate) {
  Close();
  if (!InitSubsystem()) return false;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kBufferFrames;
  want.callback = &SdlBackend::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  sink_ = &sink;
  // No allowed changes: SDL converts to whatever the device really takes.
  openedFor_ = OutputDeviceName();
  if (!openedFor_.empty()) {
    device_ = SDL_OpenAudioDevice(openedFor_.c_str(), 0, &want, &have, 0);
    if (device_ == 0 && missingSaid_ != openedFor_) {
      missingSaid_ = openedFor_;
      log::Warning("card", "the output device \"" + openedFor_ + "\" is not there; playing on the default device");
    }
  }
  if (device_ == 0) device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    sink_ = nullptr;
    // A fresh subsystem at the next try picks up a sound server that has come back.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemUp_ = false;
    return false;
  }
  latency_ = have.samples > 0 ? have.samples : kBufferFrames;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlBackend::Close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // joins SDL's audio thread
    device_ = 0;
  }
  sink_ = nullptr;
}

bool SdlBackend::Lost() {
  return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

bool SdlBackend::Rechosen() { return device_ != 0 && OutputDeviceName() != openedFor_; }

void SdlBackend::Callback(void* self, uint8_t* stream, int len) {
  auto* b = static_cast<SdlBackend*>(self);
  b->sink_->Render(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * 2), b->latency_);
}

}  // namespace quimbo::card
