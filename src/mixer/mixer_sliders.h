// The volume and key sliders over the mixer: their painters, their zones' pointer operations,
// the mute command, finding and closing the mixer, and the player's volume and mute onto the CD
// line. Owned by the view, which calls the painters from the timer pass, the zone operations from
// the pointer router, DiscoverMixer at start-up and CloseMixer at tear-down. UI thread only.
#pragma once

#include "face/drawing_pass.h"
#include "mixer/mixer_context.h"
#include "platform/profile/settings_section.h"

namespace quimbo {

class MixerSliders {
 public:
  explicit MixerSliders(MixerContext& context) : c_(context) {}

  // Start-up and tear-down. DiscoverMixer answers whether a mixer was found (mixerReady).
  bool DiscoverMixer();
  void CloseMixer();

  // The Mute and Volume keys: the media player's mute (any number but 0 is on) and volume
  // (hundredths of a decibel, held to the slider's -3000 to 0).
  void LoadSettings(const SettingsSection& settings);
  void SaveSettings(SettingsSection& settings) const;

  // Painters of the timer pass. DrawKeyThumb first reads the effect states from the driver.
  void DrawKeyThumb(const DrawingPass& pass);
  void DrawVolumeThumb(const DrawingPass& pass);

  // Zone operations. The clicks answer whether the press lies on the thumb.
  bool VolumeZoneClick(const DrawingPass& pass, int x, int y);
  bool KeyZoneClick(const DrawingPass& pass, int x, int y);
  void VolumeDragMove(const DrawingPass& pass, int x, int y);
  void KeyDragMove(const DrawingPass& pass, int x, int y);

  // Command case.
  void ToggleMute();

  // The keyboard's and the wheel's steps: the volume by kVolumeStep each (held to the slider's
  // range), the key shift by one (with a mixer only).
  static constexpr int32_t kVolumeStep = 150;
  void StepVolume(int steps);
  void StepKeyShift(int steps);

  // The player's volume and mute onto the CD line (nothing without a mixer).
  void ApplyVolumeToCdLine() { c_.mixer.ApplyVolumeToCdLine(c_.Volume()); }
  void ApplyMuteToCdLine() { c_.mixer.ApplyMuteToCdLine(c_.Mute()); }

 private:
  MixerContext& c_;
};

}  // namespace quimbo
