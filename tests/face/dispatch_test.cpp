/*
 * Checks how a command word is turned into an action. SelectCommand sorts the word into a button,
 * the base skin, a numbered skin file or nothing; CommandTable then announces the bound name and
 * runs the bound action. Words that select nothing, or whose case is unbound, must return false
 * with neither step taken.
 */
#include "face/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quimbo {
namespace {

TEST(SelectCommand, SelectsOnTheWholeWord) {
  // The whole 32 bits count: 1000 | (1u << 16) has a valid low half and still selects nothing.
  // Skin files carry their offset from 64000, so 64999 gives 999.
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

// Every case bound with its id in the name: a word must run the case of its own button and
// announce that name first, and nothing else.
TEST(CommandTable, EachWordRunsItsOwnCaseAfterAnnouncingIt) {
  // Sized once and declared before the table, so the strings stay in place and outlive it.
  std::vector<std::string> names(kButtonCount);
  std::vector<std::string> log;
  CommandTable table;
  for (uint32_t id = ID_BTN_POWER; id <= ID_BTN_SKIN; ++id) {
    names[id - ID_BTN_POWER] = "button" + std::to_string(id);
    // id is captured by value, since the loop variable moves on before the action runs.
    table.Bind(id, names[id - ID_BTN_POWER], [&log, id] { log.push_back("ran" + std::to_string(id)); });
  }
  table.BindBaseSkin("base", [&log] { log.emplace_back("ranBase"); });
  table.BindSkinFile("file", [&log](int n) { log.push_back("ranFile" + std::to_string(n)); });
  const auto announce = [&log](std::string_view name) { log.emplace_back(name); };

  for (uint32_t id = ID_BTN_POWER; id <= ID_BTN_SKIN; ++id) {
    log.clear();
    EXPECT_TRUE(table.Dispatch(id, announce));
    EXPECT_EQ(log, (std::vector<std::string>{"button" + std::to_string(id), "ran" + std::to_string(id)}));
  }
  const std::pair<uint32_t, std::vector<std::string>> cases[] = {
      {ID_SKIN_BASE, {"base", "ranBase"}},
      {64000, {"file", "ranFile0"}},
      {64999, {"file", "ranFile999"}},
      {ID_BTN_PLAY | (1u << 16), {}},
      {ID_SKIN_BASE | (1u << 16), {}},
      {999, {}},
      {1026, {}},
      {65000, {}},
  };
  // An empty expected log also stands for a false return.
  for (const auto& [word, expected] : cases) {
    log.clear();
    EXPECT_EQ(table.Dispatch(word, announce), !expected.empty()) << word;
    EXPECT_EQ(log, expected) << word;
  }
}

TEST(CommandTable, ACaseWithNothingBoundSelectsNothing) {
  CommandTable table;
  bool announced = false;
  EXPECT_FALSE(table.Dispatch(ID_BTN_PLAY, [&](std::string_view) { announced = true; }));
  // The announcer may be left out.
  EXPECT_FALSE(table.Dispatch(64001));
  EXPECT_FALSE(announced);
  table.Bind(ID_BTN_SKIN + 1, "outside", [] {});  // not a button: ignored
  EXPECT_FALSE(table.Dispatch(ID_BTN_SKIN + 1));
}

}  // namespace
}  // namespace quimbo
