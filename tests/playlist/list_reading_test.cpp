#include "playlist/list_reading.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <map>

#include "test_media.h"

namespace quimbo {
namespace {

using namespace std::string_literals;
namespace tm = quimbo::testmedia;

// A list names other lists (and cue sheets): they are read in their place, a list is read once
// in a load, and lists nest at most kListNestingDepth deep; each refusal is one line.
TEST(ListReading, NestedListsAreReadInTheirPlaceAndCyclesAndDepthStop) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // name in the folder -> bytes
    std::vector<std::string> entries;          // names in the folder ("album.cue#1": a track), or absolute
    std::vector<std::string> skipped;          // a part of each line, in order
  };
  const std::string cue = "FILE \"one.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n";
  std::map<std::string, std::string> chain;  // l1.m3u names f1.mp3 and l2.m3u, ..., l10.m3u names f10.mp3
  std::vector<std::string> chainEntries;
  for (int i = 1; i <= 10; ++i) {
    const std::string n = std::to_string(i);
    chain["f" + n + ".mp3"] = "x";
    chain["l" + n + ".m3u"] = "f" + n + ".mp3\n" + (i < 10 ? "l" + std::to_string(i + 1) + ".m3u\n" : "");
    if (i <= kListNestingDepth) chainEntries.push_back("f" + n + ".mp3");
  }
  const std::vector<Case> cases = {
      {"an M3U of a cue sheet, a .pla and a file",
       {{"top.m3u", "#EXTM3U\nalbum.cue\na.mp3\ninner.pla\n"}, {"album.cue", cue}, {"one.wav", "x"},
        {"a.mp3", "x"}, {"inner.pla", "/m/b.mp3\0/m/gone.mp3\0"s}},
       {"album.cue#1", "album.cue#2", "a.mp3", "/m/b.mp3", "/m/gone.mp3"},  // a .pla's names are measured, as before
       {}},
      {"a list naming itself", {{"top.m3u", "a.mp3\ntop.m3u\n./top.m3u\n"}, {"a.mp3", "x"}}, {"a.mp3"},
       {"top.m3u: a list already read", "top.m3u: a list already read"}},
      {"two lists naming each other",
       {{"top.pls", "[playlist]\nFile1=b.xspf\nFile2=a.mp3\n"},
        {"b.xspf", "<playlist><trackList><track><location>top.pls</location></track></trackList></playlist>"},
        {"a.mp3", "x"}},
       {"a.mp3"},
       {"top.pls: a list already read"}},
      {"a chain of ten lists", chain, chainEntries, {"l9.m3u: lists nested more than 8 deep"}},
      {"a named list that is gone, and a missing file",
       {{"top.m3u", "gone.m3u\nmissing.mp3\n"}}, {}, {"gone.m3u: the list cannot be read", "missing.mp3: not a readable file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm::TempDir dir;
    for (const auto& [name, bytes] : c.files) std::ofstream(dir.File(name), std::ios::binary) << bytes;
    const std::string top = dir.File(c.files.count("top.pls") ? "top.pls" : c.files.count("l1.m3u") ? "l1.m3u" : "top.m3u");
    int error = -2;
    const ListEntries read = ReadListExpanded(top, error);
    EXPECT_EQ(error, 0);
    std::vector<std::string> want;
    for (const std::string& name : c.entries) want.push_back(name[0] == '/' ? name : dir.File(name));
    EXPECT_EQ(read.paths, want);
    ASSERT_EQ(read.skipped.size(), c.skipped.size()) << ::testing::PrintToString(read.skipped);
    for (size_t i = 0; i < c.skipped.size(); ++i) {
      EXPECT_NE(read.skipped[i].find(c.skipped[i]), std::string::npos) << read.skipped[i];
    }
  }
}

TEST(ListReading, TheNamedListThatCannotBeReadGivesItsError) {
  tm::TempDir dir;
  int error = 0;
  const ListEntries read = ReadListExpanded(dir.File("none.m3u"), error);
  EXPECT_EQ(error, ENOENT);
  EXPECT_TRUE(read.paths.empty());
  EXPECT_TRUE(read.skipped.empty());
}

}  // namespace
}  // namespace quimbo
