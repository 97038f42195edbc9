#include "face/dispatch.h"

#include "face/layout.h"

namespace quimbo {

CommandSelection SelectCommand(uint32_t word) {
  if (word == ID_SKIN_BASE) return {CommandCase::kBaseSkin, 0};
  if (word >= ID_BTN_POWER && word <= ID_BTN_SKIN) return {CommandCase::kButton, int(word)};
  if (word >= ID_SKIN_FILE_FIRST && word <= kSkinFileLast) return {CommandCase::kSkinFile, int(word - ID_SKIN_FILE_FIRST)};
  return {};
}

}  // namespace quimbo
