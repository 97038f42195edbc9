#include "face/dispatch.h"

#include <gtest/gtest.h>

namespace quimbo {
namespace {

TEST(SelectCommand, SelectsOnTheWholeWord) {
  const std::pair<uint32_t, CommandSelection> cases[] = {
      {1000, {CommandCase::kButton, 1000}},
      {1025, {CommandCase::kButton, 1025}},
      {1000 | (1u << 16), {}},
      {1002 | (5u << 16), {}},
      {999, {}},
      {1026, {}},
      {32771, {CommandCase::kBaseSkin, 0}},
      {32771 | (1u << 16), {}},
      {32770, {}},
      {64000, {CommandCase::kSkinFile, 0}},
      {64999, {CommandCase::kSkinFile, 999}},
      {65000, {}},
      {0xFFFFFFFFu, {}},
      {0, {}},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(SelectCommand(word), expected) << word;
}

}  // namespace
}  // namespace quimbo
