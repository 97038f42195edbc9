// Command selection: which case a command word selects. The selection is on the whole 32-bit
// word, so a word whose high half (the sender's notification code) is not 0 selects nothing.
#pragma once

#include <cstdint>

namespace quimbo {

enum class CommandCase { kNone, kButton, kBaseSkin, kSkinFile };

struct CommandSelection {
  CommandCase kind = CommandCase::kNone;
  int value = 0;  // the button id for kButton, n for kSkinFile
  bool operator==(const CommandSelection&) const = default;
};

constexpr uint32_t kSkinFileLast = 64999;

CommandSelection SelectCommand(uint32_t word);

}  // namespace quimbo
