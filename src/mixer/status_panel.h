// The status panel under the picture: voice suppression, key and environment (or "N/A" three
// times without a mixer), the mute word and the repeat picture; the view draws the time display
// right after it. Each
// indicator remembers the value it drew last (0 at first) and erases its place only when the
// value changed. Owned by the view, which calls it from the timer pass while the picture is
// hidden. UI thread only.
#pragma once

#include <cstdint>

#include "face/drawing_pass.h"
#include "mixer/mixer_context.h"

namespace quimbo {

class StatusPanel {
 public:
  explicit StatusPanel(MixerContext& context) : c_(context) {}

  // Painter of the timer pass.
  void DrawStatusPanel(const DrawingPass& pass);

 private:
  void DrawEffectRows(const DrawingPass& pass);

  MixerContext& c_;
  // The values drawn last, for the program's life.
  int32_t drawnVoice_ = 0, drawnKey_ = 0, drawnEnvironment_ = 0, drawnMute_ = 0;
  RepeatMode drawnRepeat_ = RepeatMode::kNone;
};

}  // namespace quimbo
