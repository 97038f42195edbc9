/*
 * Sorts a command word by range into a button, the base skin or a skin file, then runs the
 * operation bound to that case in a table filled beforehand.
 */
#include "face/dispatch.h"

#include <cstddef>

namespace quimbo {

CommandSelection SelectCommand(uint32_t word) {
  if (word == ID_SKIN_BASE) return {CommandCase::kBaseSkin, 0};
  if (word >= ID_BTN_POWER && word <= ID_BTN_SKIN) return {CommandCase::kButton, int(word)};
  if (word >= ID_SKIN_FILE_FIRST && word <= kSkinFileLast) return {CommandCase::kSkinFile, int(word - ID_SKIN_FILE_FIRST)};
  return {};
}

void CommandTable::Bind(uint32_t buttonId, std::string_view name, std::function<void()> run) {
  if (buttonId < ID_BTN_POWER || buttonId > ID_BTN_SKIN) return;
  // Dispatch finds the slot by the same subtraction. The wrapper drops the number, so every case
  // can be called with one signature.
  buttons_[std::size_t(buttonId - ID_BTN_POWER)] = {name, [run = std::move(run)](int) { run(); }};
}

void CommandTable::BindBaseSkin(std::string_view name, std::function<void()> run) {
  baseSkin_ = {name, [run = std::move(run)](int) { run(); }};
}

void CommandTable::BindSkinFile(std::string_view name, std::function<void(int n)> run) {
  skinFile_ = {name, std::move(run)};
}

bool CommandTable::Dispatch(uint32_t word, const Announce& announce) const {
  const CommandSelection selection = SelectCommand(word);
  const Case* chosen = nullptr;
  switch (selection.kind) {
    case CommandCase::kNone: return false;
    case CommandCase::kBaseSkin: chosen = &baseSkin_; break;
    case CommandCase::kSkinFile: chosen = &skinFile_; break;
    case CommandCase::kButton: chosen = &buttons_[std::size_t(selection.value - int(ID_BTN_POWER))]; break;
  }
  // Checked before announcing, so an unbound case leaves no name in the log.
  if (!chosen->run) return false;
  if (announce) announce(chosen->name);
  chosen->run(selection.value);
  return true;
}

}  // namespace quimbo
