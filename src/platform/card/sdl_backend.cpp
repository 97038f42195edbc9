// Threading: see sdl_backend.h. latency_ and sink_ are written before the device is unpaused
// and not changed until it is closed, so SDL's thread reads them without a guard.
#include "platform/card/sdl_backend.h"

#include <SDL2/SDL.h>

namespace quimbo::card {

namespace {
constexpr int kBufferFrames = 1024;
constexpr int kFallbackRate = 48000;
}  // namespace

SdlBackend::~SdlBackend() {
  Close();
  if (subsystemUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlBackend::InitSubsystem() {
  // Audio brings up SDL's event layer, which would take SIGINT and SIGTERM for an event queue
  // nobody reads: Ctrl+C and a session's logout could no longer end the program.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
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

void SdlBackend::Callback(void* self, uint8_t* stream, int len) {
  auto* b = static_cast<SdlBackend*>(self);
  b->sink_->Render(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * 2), b->latency_);
}

}  // namespace quimbo::card
