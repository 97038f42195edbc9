/*
 * Checks that the kept list (paths, current item and position) survives being written and read,
 * and that damaged input yields what it can. The first two tests work on bytes in memory through
 * SerializeKeptList and ParseKeptList. The third uses the real file functions, with XDG_STATE_HOME
 * pointed at a temporary folder.
 */
#include "playlist/kept_list.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/base/log.h"

namespace quimbo {
namespace {

using namespace std::string_literals;

TEST(KeptList, RoundTripsItemsCurrentAndPosition) {
  KeptList kept;
  // The second path holds a byte that is not UTF-8 and a line break. Both survive because paths
  // end in a zero byte, not at a newline.
  kept.paths = {"/m/a.mp3", "/m/caf\xe9\n.ogg", "Track02.cda"};
  kept.current = 1;
  kept.position = 83.25;
  KeptList back;
  ASSERT_TRUE(ParseKeptList(SerializeKeptList(kept), back));
  EXPECT_EQ(back.paths, kept.paths);
  EXPECT_EQ(back.current, 1);
  EXPECT_DOUBLE_EQ(back.position, 83.25);
}

// What is not a kept list, or a kept list edited badly, is read as what it can hold.
TEST(KeptList, BadFilesGiveWhatTheyHold) {
  struct Case {
    std::string bytes;
    bool ok;
    size_t items;
    int current;
    double position;
  };
  const std::string h = "# quimbo kept list 1\n";
  // Position is stored in milliseconds, so 1500 reads as 1.5. A current of 7 with two items falls
  // back to item 0, and its 5000 is dropped with it. No items means current is -1, and "/m/tail"
  // is lost for want of its zero byte.
  const Case cases[] = {
      {"", false, 0, -1, 0},
      {"/m/a.mp3\0"s, false, 0, -1, 0},
      {h + "current=1\nposition=5000\n", false, 0, -1, 0},             // no blank line
      {h + "current=7\nposition=5000\n\n/m/a\0/m/b\0"s, true, 2, 0, 0},  // current past the end
      {h + "current=-3\nposition=-5\n\n/m/a\0"s, true, 1, 0, 0},
      {h + "current=x\nposition=99999999999999999999\n\n/m/a\0"s, true, 1, 0, 0},
      {h + "\n"s, true, 0, -1, 0},
      {h + "current=0\nposition=1500\n\n/m/a\0/m/tail"s, true, 1, 0, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeptList kept;
    EXPECT_EQ(ParseKeptList(c.bytes, kept), c.ok);
    EXPECT_EQ(kept.paths.size(), c.items);
    EXPECT_EQ(kept.current, c.current);
    EXPECT_DOUBLE_EQ(kept.position, c.position);
  }
}

TEST(KeptList, LivesUnderTheStateHome) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quimbo-kept-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  // XDG_STATE_HOME must be set before this, or the writes below would reach the user's own list.
  EXPECT_EQ(KeptListPath(), (dir / "state" / "quimbo" / "list").string());
  KeptList none;
  EXPECT_FALSE(ReadKeptList(none)) << "no file yet";
  KeptList kept{{"/m/a.mp3"}, 0, 2.0};
  // Neither "state" nor "quimbo" exists yet, so the write has to create both.
  ASSERT_EQ(WriteKeptList(kept), 0);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "state" / "quimbo").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  KeptList back;
  ASSERT_TRUE(ReadKeptList(back));
  EXPECT_EQ(back.paths, kept.paths);
  // A kept list that is a FIFO is refused at once, with one line.
  std::filesystem::remove(KeptListPath());
  ASSERT_EQ(::mkfifo(KeptListPath().c_str(), 0600), 0);
  std::vector<std::string> said;
  // The sink holds a reference to said, so it is reset before said goes out of scope.
  log::SetSink([&](log::Level, std::string_view, std::string_view line) { said.emplace_back(line); });
  EXPECT_FALSE(ReadKeptList(back));
  log::SetSink({});
  EXPECT_EQ(said.size(), 1u);
  // Unset or relative: under the home folder.
  ::setenv("XDG_STATE_HOME", "relative", 1);
  const char* home = std::getenv("HOME");
  if (home && home[0]) {
    EXPECT_EQ(KeptListPath(), std::string(home) + "/.local/state/quimbo/list");
  }
  ::unsetenv("XDG_STATE_HOME");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quimbo
