/*
 * Builds the shared control set on the first call to Shared.
 */
#include "platform/card/card_controls.h"

namespace quimbo::card {

CardControls& CardControls::Shared() {
  static CardControls controls;
  return controls;
}

}  // namespace quimbo::card
