// The names SDL gives the sound server for this program and its streams, so the desktop's
// mixer lists "Quimbo" instead of SDL's default. The application names are read when the audio
// subsystem comes up, the stream name when a device opens: call before both.
//
// Threading: the thread that brings up SDL's audio (SDL's hints are themselves guarded).
#pragma once

#include <SDL2/SDL.h>

namespace quimbo::card {

inline void NameSdlAudio(const char* stream) {
  SDL_SetHint(SDL_HINT_APP_NAME, "Quimbo");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quimbo");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, stream);
}

}  // namespace quimbo::card
