#include "mixer/mixer_sliders.h"

namespace quimbo {

bool MixerSliders::DiscoverMixer() { return false; }
void MixerSliders::CloseMixer() {}

void MixerSliders::DrawKeyThumb(const DrawingPass&) {}
void MixerSliders::DrawVolumeThumb(const DrawingPass&) {}

bool MixerSliders::VolumeZoneClick(const DrawingPass&, int, int) { return false; }
bool MixerSliders::KeyZoneClick(const DrawingPass&, int, int) { return false; }
void MixerSliders::VolumeDragMove(const DrawingPass&, int, int) {}
void MixerSliders::KeyDragMove(const DrawingPass&, int, int) {}

void MixerSliders::ToggleMute() {}

}  // namespace quimbo
