/*
 * Checks the .pla format, a run of paths that each end in one zero byte, and the file functions
 * that save and load it. The first tests and the last work on strings through SerializePlaylist
 * and ParsePlaylistEntries. Those on PlaFileOnDisk use a real folder to show that
 * WriteFileReplacing swaps in a whole new file or leaves the old one as it was. It returns 0 or an
 * errno value, as ReadWholeFile does. The longest test kills a saving process over and over to
 * prove this under interruption.
 */
#include "playlist/pla_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "playlist/playlist.h"

namespace quimbo {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a lost target fails the comparisons
// below instead of stopping the test.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PlaFile, SavesEachPathWithOneZeroByte) {
  Playlist list;
  list.AppendItem({"C:\\a.mp3", 12.0});
  list.AppendItem({"Track02.cda", double(0x0504)});
  const std::string bytes = SerializePlaylist(list);
  // Two names and their zero bytes: (8 + 1) + (11 + 1) = 21. The lengths in seconds are not
  // stored.
  EXPECT_EQ(bytes.size(), 21u);
  EXPECT_EQ(bytes, std::string("C:\\a.mp3\0Track02.cda\0", 21));
}

TEST(PlaFile, Entries) {
  using V = std::vector<std::string>;
  struct Case { std::string bytes; V entries; };
  const std::string longName(300, 'x');
  // Lengths are given wherever the literal holds zero bytes, as the count must include the final
  // one: "a.mp3", a zero and "b.mp3" make 5 + 1 + 5 = 11.
  const Case cases[] = {
      {std::string("a.mp3\0b.mp3", 11), V{"a.mp3"}},                 // the last entry lacks its 00
      {"", V{}},
      {std::string("a\0\0b\0", 5), V{"a", "", "b"}},                 // an empty entry
      {longName + '\0', V{longName}},                                // read whole, not cut at 199
      {std::string("/m/caf\xe9.mp3\0", 12), V{"/m/caf\xe9.mp3"}},    // bytes, not text
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePlaylistEntries(c.bytes), c.entries) << c.bytes.size();
}

TEST(PlaFile, RoundTripsNamesAsBytes) {
  Playlist list;
  for (const std::string& p : {std::string(300, 'y'), std::string("/m/caf\xe9\xff.mp3"), std::string("Track05.cda")}) {
    list.AppendItem({p, 1.0});
  }
  const std::vector<std::string> back = ParsePlaylistEntries(SerializePlaylist(list));
  ASSERT_EQ(back.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[size_t(i)], list.ItemAt(i).path);
}

class PlaFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("quimbo-pla-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    // One test takes write permission from the folder; without giving it back, the files inside
    // could not be removed.
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(PlaFileOnDisk, ReplacesTheFileWholeAndLeavesNothingBeside) {
  const fs::path target = dir / "list.pla";
  std::ofstream(target) << "old contents";
  // Mode 0640 is not what a new file usually gets, so finding it again below shows that the
  // replacement took over the old file's mode.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(WriteFileReplacing(target.string(), std::string("a\0b\0", 4)), 0);
  EXPECT_EQ(ReadAll(target), std::string("a\0b\0", 4));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // One entry is the target itself, so no temporary file was left.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  std::string back;
  EXPECT_EQ(ReadWholeFile(target.string(), back), 0);
  EXPECT_EQ(back, std::string("a\0b\0", 4));
}

TEST_F(PlaFileOnDisk, AFailedSaveLeavesTheOldFileAndSaysWhy) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const fs::path target = dir / "list.pla";
  std::ofstream(target) << "old contents";
  // The folder becomes read-only but the file stays writable. Overwriting in place would succeed,
  // so EACCES shows that the save needs to create a file beside the target.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(WriteFileReplacing(target.string(), "new"), EACCES);
  EXPECT_EQ(ReadAll(target), "old contents");
}

TEST_F(PlaFileOnDisk, SavingIntoAMissingFolderOrOverAFolderFails) {
  const fs::path target = dir / "list.pla";
  std::ofstream(target) << "old contents";
  EXPECT_EQ(WriteFileReplacing((dir / "missing" / "x.pla").string(), "new"), ENOENT);
  fs::create_directories(dir / "sub");
  // A file inside makes the folder non-empty, so even a plain rmdir could not clear the way.
  std::ofstream(dir / "sub" / "keep") << "k";
  EXPECT_NE(WriteFileReplacing((dir / "sub").string(), "new"), 0);  // a folder is not replaced
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
  EXPECT_EQ(ReadAll(target), "old contents");
  // Where nothing may be created beside the target (this holds for root too).
  const std::string before = ReadAll("/proc/version");
  EXPECT_NE(WriteFileReplacing("/proc/version", "new"), 0);
  EXPECT_EQ(ReadAll("/proc/version"), before);
  // The old contents show that a failed read empties the output instead of leaving it untouched.
  std::string back = "stale";
  EXPECT_EQ(ReadWholeFile((dir / "none.pla").string(), back), ENOENT);
  EXPECT_TRUE(back.empty());
}

// A list saved over and over by a child that is killed at random moments: after every kill the
// list is one whole version and at most the one file of the interrupted rename lies beside it;
// the next save sweeps that, so 200 kills leave nothing behind.
TEST_F(PlaFileOnDisk, KillsMidSaveLeaveAWholeListAndNoStrayFiles) {
  const fs::path target = dir / "list.pla";
  Playlist a, b;
  // The two versions differ in length and content and run to hundreds of thousands of bytes, so a
  // save takes long enough to be hit and a partial or mixed file matches neither.
  for (int i = 0; i < 20000; ++i) a.AppendItem({"/music/a/" + std::to_string(i) + ".mp3", 1.0});
  for (int i = 0; i < 9000; ++i) b.AppendItem({"/music/b/" + std::to_string(i) + ".ogg", 1.0});
  const std::string versions[] = {"old list", SerializePlaylist(a), SerializePlaylist(b)};
  std::ofstream(target, std::ios::binary) << versions[0];
  std::mt19937 rng(15);
  int strays = 0;
  for (int kill = 0; kill < 200; ++kill) {
    // The child sends one byte once it runs, and the parent waits for it before sleeping.
    // Otherwise slow starts could use up the delay and the kill would land before any save.
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      char c = 1;
      (void)!::write(started[1], &c, 1);
      // Saves version 2, then 1, then 2 again without end. The child leaves this loop only by
      // being killed, so it never runs on into the parent's part of the test.
      for (int i = 1;; ++i) WriteFileReplacing(target.string(), versions[1 + i % 2]);
    }
    char c = 0;
    ASSERT_EQ(::read(started[0], &c, 1), 1);
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(rng));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(started[0]);
    ::close(started[1]);
    const std::string now = ReadAll(target);
    // The first version is still allowed because an early kill may come before any save has
    // finished.
    ASSERT_TRUE(now == versions[0] || now == versions[1] || now == versions[2]) << "kill " << kill << ": " << now.size();
    const auto others = std::distance(fs::directory_iterator(dir), fs::directory_iterator()) - 1;
    // The limit holds across rounds only because a later save clears the earlier leftover; without
    // that, strays would add up.
    ASSERT_LE(others, 1) << "kill " << kill;
    strays += static_cast<int>(others);
  }
  // The last kill may have left a stray, so one undisturbed save comes before the final count.
  EXPECT_EQ(WriteFileReplacing(target.string(), versions[1]), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no stray file after 200 kills";
  std::cout << "200 kills mid-save; a renamed-to-be file seen beside the list after " << strays << " of them\n";
}

TEST(PlaFile, RandomBytesNeverCrash) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(static_cast<size_t>(rng() % 2000), '\0');
    // At least a quarter of the bytes are zero, so the input splits into many short and empty
    // entries.
    for (char& c : bytes) c = static_cast<char>(rng() % 4 == 0 ? 0 : rng());
    size_t total = 0;
    for (const std::string& e : ParsePlaylistEntries(bytes)) total += e.size() + 1;
    // An entry uses up its own bytes plus one zero, so the sum can never pass the input. It is
    // smaller when an unfinished tail is dropped: for "a.mp3", a zero and "b.mp3" it is 6 of 11.
    EXPECT_LE(total, bytes.size());
  }
}

}  // namespace
}  // namespace quimbo
