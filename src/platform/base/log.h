// One line of news for the user on stderr: "quimbo: MESSAGE". Every layer says things through
// Log, so there is one spelling of the prefix and tests can capture what was said.
//
// Threading: any thread; each line is written whole.
#pragma once

#include <functional>
#include <string_view>

namespace quimbo::log {

enum class Level { kDebug, kInfo, kWarning, kError };

// `module` names the layer that speaks ("media", "mci", ...); it goes to a capturing sink, not
// to stderr, so the user's lines stay short. kDebug lines reach stderr only with QUIMBO_DEBUG set.
void Log(Level level, std::string_view module, std::string_view message);

inline void Error(std::string_view module, std::string_view message) { Log(Level::kError, module, message); }
inline void Warning(std::string_view module, std::string_view message) { Log(Level::kWarning, module, message); }

// What a test installs to see the lines instead of stderr; an empty sink restores stderr.
using Sink = std::function<void(Level level, std::string_view module, std::string_view message)>;
void SetSink(Sink sink);

}  // namespace quimbo::log
