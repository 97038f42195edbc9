#include "mixer/effects.h"

namespace quimbo {

void Effects::ApplyVoiceLine() {}
void Effects::ToggleVoiceSuppression() {}
void Effects::ToggleEnvironment() {}

}  // namespace quimbo
