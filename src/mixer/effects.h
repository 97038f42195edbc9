// The sound effects: voice suppression and the environment, and the voice line applied at
// start-up. Owned by the view, which runs the toggles from its command table. They act only
// while mixerReady is set. UI thread only.
#pragma once

#include "mixer/mixer_context.h"

namespace quimbo {

class Effects {
 public:
  explicit Effects(MixerContext& context) : c_(context) {}

  // Start-up step: opens the voice path on the driver (nothing without a device).
  void ApplyVoiceLine();

  // Command cases.
  void ToggleVoiceSuppression();
  // Normal, hall, pub, stadium, normal.
  void ToggleEnvironment();

 private:
  MixerContext& c_;
};

}  // namespace quimbo
