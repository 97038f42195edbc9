// What the mixer's face objects (MixerSliders, Effects, StatusPanel) share with the view: the
// program's mixer device and map, and the view's members they read and write. The view makes one
// and hands it to each object; tests make their own with plain values behind it.
//
// Threading: UI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "face/drawing_pass.h"
#include "face/states.h"
#include "mixer/mixer_map.h"

namespace quimbo {

struct MixerContext {
  MixerContext(MixerDevice& device, bool& ready, bool& cd, RepeatMode& repeat)
      : mixer(device), mixerReady(ready), cdMode(cd), repeatMode(repeat) {}

  MixerDevice& mixer;
  bool& mixerReady;
  bool& cdMode;
  RepeatMode& repeatMode;
  // The pointer router's drag state; null until the view has its router.
  const quimbo::DragMode* dragMode = nullptr;
  // The media player's Volume (hundredths of a dB, -3000..0 from the slider) and Mute.
  std::function<int32_t()> getVolume;
  std::function<void(int32_t)> setVolume;
  std::function<bool()> getMute;
  std::function<void(bool)> setMute;

  quimbo::DragMode Drag() const { return dragMode ? *dragMode : quimbo::DragMode::kNone; }
  int32_t Volume() const { return getVolume ? getVolume() : 0; }
  bool Mute() const { return getMute ? getMute() : false; }
};

}  // namespace quimbo
