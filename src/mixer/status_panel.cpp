#include "mixer/status_panel.h"

namespace quimbo {

void StatusPanel::DrawStatusPanel(const DrawingPass&) {}

}  // namespace quimbo
