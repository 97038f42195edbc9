// The sound effects: voice suppression and the environment, and the voice line applied at
// start-up. Owned by the view, which runs the toggles from its command table. UI thread only.
#pragma once

namespace quimbo {

class Effects {
 public:
  // Start-up step.
  void ApplyVoiceLine();

  // Command cases.
  void ToggleVoiceSuppression();
  void ToggleEnvironment();
};

}  // namespace quimbo
