// What a painter is handed for one timer pass (or one pointer action that draws at once): the
// atlas loaded for this pass, the window's persistent surface to copy into, and the view's fonts.
// A pass lives only as long as the call that receives it; painters keep no pointer to it.
#pragma once

#include <QFont>

#include "face/skin_atlas.h"
#include "platform/surface/surface.h"

namespace quimbo {

// The three fonts the view makes at start-up.
struct FaceFonts {
  QFont statusFont;  // status panel and recorder format
  QFont panelFont;   // playlist rows
  QFont titleFont;   // the title in the display strip
};

struct DrawingPass {
  const SkinAtlas& atlas;
  Surface& surface;
  const FaceFonts& fonts;
};

}  // namespace quimbo
