// A measuring player of the worker's own: an engine made on the thread that first calls the
// probe, opened without playing (no decoder thread, no card), read for its length and tags, and
// ended with the probe on that thread. The engine module loads at the first call.
//
// Threading: the probe is made on any thread and then called on one thread only.
#pragma once

#include "playlist/item_loading.h"

namespace quimbo {

FileProbe EngineFileProbe();

}  // namespace quimbo
