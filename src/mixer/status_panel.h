// The status panel under the picture: its painter. Owned by the view, which calls it from the
// timer pass while the picture is hidden. UI thread only.
#pragma once

#include "face/drawing_pass.h"

namespace quimbo {

class StatusPanel {
 public:
  // Painter of the timer pass.
  void DrawStatusPanel(const DrawingPass& pass);
};

}  // namespace quimbo
