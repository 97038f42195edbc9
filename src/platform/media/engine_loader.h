// Finds the engine module and its entry. The module is loaded at most once per process and never
// unloaded (its threads and the engines it made live as long as the program).
//
// Threading: any thread; the first call does the loading, later calls return its result.
#pragma once

#include <string>

#include "platform/media/engine_api.h"

namespace quimbo::media {

// The engine's entry, or nullptr when the module cannot be loaded. Reuses the module when it is
// already in the process (programs and tests that link it), else loads it from the folder of the
// running program. On failure one line on stderr says which file could not be loaded and why.
const EngineEntry* LoadedEngine();

// One attempt at the module at `path` (dlopen syntax: a bare name searches the usual places),
// without the cache and without printing. On failure returns nullptr and sets `error`.
// `noLoad`: only reuse a module that is already loaded.
const EngineEntry* LoadEngineFrom(const std::string& path, bool noLoad, std::string& error);

}  // namespace quimbo::media
