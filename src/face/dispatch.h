// Command selection: which case a command word selects, and the table of cases the view's
// command handler runs. The selection is on the whole 32-bit word, so a word whose high half
// (the sender's notification code) is not 0 selects nothing. Plain logic, no Qt.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "face/layout.h"

namespace quimbo {

enum class CommandCase { kNone, kButton, kBaseSkin, kSkinFile };

struct CommandSelection {
  CommandCase kind = CommandCase::kNone;
  int value = 0;  // the button id for kButton, n for kSkinFile
  bool operator==(const CommandSelection&) const = default;
};

constexpr uint32_t kSkinFileLast = 64999;

CommandSelection SelectCommand(uint32_t word);

// The cases of the command handler: one per face button, the base skin and the skin files. Each
// case carries the name of its operation, announced before the case runs (the call log).
class CommandTable {
 public:
  using Announce = std::function<void(std::string_view name)>;

  void Bind(uint32_t buttonId, std::string_view name, std::function<void()> run);
  void BindBaseSkin(std::string_view name, std::function<void()> run);
  void BindSkinFile(std::string_view name, std::function<void(int n)> run);

  // Runs the case the word selects, announcing its name first; false when it selects nothing
  // (or a case that has no operation bound).
  bool Dispatch(uint32_t word, const Announce& announce = {}) const;

 private:
  struct Case {
    std::string_view name;
    std::function<void(int)> run;
  };
  std::array<Case, kButtonCount> buttons_{};
  Case baseSkin_, skinFile_;
};

}  // namespace quimbo
