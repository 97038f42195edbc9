/*
 * Changes an effect setting in the shared mixer, then has the mixer apply it.
 */
#include "mixer/effects.h"

namespace quimbo {

void Effects::ApplyVoiceLine() { c_.mixer.ApplyVoiceLine(); }

void Effects::ToggleVoiceSuppression() {
  if (!c_.mixerReady) return;
  c_.mixer.voiceSuppression = c_.mixer.voiceSuppression == 0 ? 1 : 0;
  c_.mixer.ApplyVoiceSuppression();
}

void Effects::ToggleEnvironment() {
  if (!c_.mixerReady) return;
  // The mask wraps the step: 3 + 1 = 4 becomes 0.
  c_.mixer.environment = (c_.mixer.environment + 1) & 3;
  c_.mixer.ApplyEnvironment();
}

}  // namespace quimbo
