// The card's CD line following the player's volume and mute: the mixer's side of the transport's
// CdLineLevels port. It lives in the shell, which may call both, so that neither the mixer nor
// the player includes the other. UI thread only.
#pragma once

#include "mixer/mixer_context.h"
#include "playback/player_ports.h"

namespace quimbo {

// The transport applies both (volume first) whenever it starts or resumes a CD track. Nothing
// without a mixer.
class MixerCdLine final : public CdLineLevels {
 public:
  explicit MixerCdLine(MixerContext& context) : c_(context) {}
  void ApplyVolumeToCdLine() override { c_.mixer.ApplyVolumeToCdLine(c_.Volume()); }
  void ApplyMuteToCdLine() override { c_.mixer.ApplyMuteToCdLine(c_.Mute()); }

 private:
  MixerContext& c_;
};

}  // namespace quimbo
