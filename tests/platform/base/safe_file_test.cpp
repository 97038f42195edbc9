// The safe writer: what a replaced or new file looks like, links, refusals, failures part way
// (a file-size limit, which binds root too) and kills of a writer mid-save, each with and
// without O_TMPFILE.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/base/safe_file.h"

namespace quimbo::files {
namespace {

namespace fs = std::filesystem;

// Saves files through SafeWriter or WriteFileSafely and then inspects the folder: contents, mode,
// links and the full set of names. A SafeWriter is constructed, checked with Error, fed by Write
// and finished by Commit; without a Commit the old file has to survive. Failures and kills take
// place in child processes, so limits and signals do not reach the test itself. The SafeFile tests
// run twice, the second time with anonymous temporary files switched off. MakePrivateFolders has a
// test of its own.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file when the
// next line runs.
void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Names with a leading dot are listed too, so a forgotten temporary file shows up in a comparison.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The umask call returns the old mask only by setting a new one, so the value is taken from /proc.
mode_t ProcessUmask() {  // read, never set
  std::ifstream status("/proc/self/status");
  for (std::string key; status >> key;) {
    if (key == "Umask:") {
      std::string octal;
      status >> octal;
      return static_cast<mode_t>(std::stoul(octal, nullptr, 8));
    }
  }
  // Used when the status file has no Umask line.
  return 022;
}

// Follows links and gives the mode of the file behind them, or 0 if there is none.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Uses lstat, as stat would follow the link and report on its target.
bool IsLink(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Runs fn in a child process and gives its exit status (fn's result).
template <class Fn>
int InChild(Fn fn) {
  const pid_t pid = ::fork();
  // Leaves without running exit handlers or flushing buffers copied from the parent, so test
  // output is not printed twice. Only the low eight bits of the result reach the parent.
  if (pid == 0) ::_exit(fn());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which no exit status can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SafeFile : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name into it.
    char pattern[] = "/tmp/quimbo-safe-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    testing::SetNoAnonymousFiles(GetParam());
  }
  void TearDown() override {
    // The switch outlives the fixture, so it is put back for the tests that follow.
    testing::SetNoAnonymousFiles(false);
    fs::remove_all(dir);
  }
  fs::path dir;
};

struct ShapeCase {
  const char* what;
  const char* old;       // the file's contents before, or nullptr for none
  mode_t oldMode;        // its mode
  const char* link;      // the target is this link to "real" (nullptr: the target is the file)
  mode_t expectedMode;   // 0: a new file's mode (0666 less the umask)
};

TEST_P(SafeFile, TheNewFileTakesTheTargetsPlaceWithItsModeAndLinks) {
  const ShapeCase cases[] = {
      {"new file", nullptr, 0, nullptr, 0},
      {"replaced file keeps its mode", "old", 0640, nullptr, 0640},
      {"replaced private file", "old", 0600, nullptr, 0600},
      {"symlink stays a link", "old", 0644, "real", 0644},
      {"dangling symlink makes its file", nullptr, 0, "real", 0},
      {"link to a link", "old", 0604, "hop", 0604},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directory(dir);
    const fs::path real = dir / "real";
    if (c.old) {
      Put(real, c.old);
      // Set explicitly, because the mode of a file made by Put depends on the umask.
      ASSERT_EQ(::chmod(real.c_str(), c.oldMode), 0);
    }
    fs::path target = real;
    if (c.link) {
      target = dir / "link";
      if (std::string(c.link) == "hop") {
        // Builds a chain from link to hop to real, so the writer has to follow two links. The
        // targets are relative and resolve inside the folder.
        fs::create_symlink("real", dir / "hop");
        fs::create_symlink("hop", target);
      } else {
        fs::create_symlink(c.link, target);
      }
    }
    const std::set<std::string> before = Names(dir);
    {
      SafeWriter w(target.string());
      ASSERT_EQ(w.Error(), 0);
      // The writer reports the file at the end of the links, not the name it was given.
      EXPECT_EQ(w.Destination(), real.string());
      EXPECT_TRUE(w.Write("new "));
      EXPECT_TRUE(w.Write(std::string(100000, 'x')));  // streamed in pieces
      ASSERT_EQ(w.Commit(), 0);
    }
    EXPECT_EQ(ReadAll(real), "new " + std::string(100000, 'x'));
    // With a umask of 022 a new file gets 0644; a replaced one keeps the mode it had.
    EXPECT_EQ(ModeOf(real), c.expectedMode ? c.expectedMode : (0666 & ~ProcessUmask()));
    if (c.link) {
      EXPECT_TRUE(IsLink(target));
    }
    std::set<std::string> expected = before;
    // Needed for the cases that start without the file. Elsewhere the name is already in the set
    // and nothing changes.
    expected.insert("real");
    EXPECT_EQ(Names(dir), expected) << "nothing beside the target";
  }
}

struct RefusalCase {
  const char* what;
  std::string target;
  int error;
};

TEST_P(SafeFile, WhatCannotBeReplacedIsRefusedAndLeftAsItWas) {
  fs::create_directory(dir / "folder");
  // Gives the folder some contents, so that a refusal which still emptied or replaced it would be
  // noticed.
  Put(dir / "folder" / "inside", "k");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("loop", dir / "loop");
  fs::create_symlink("fifo", dir / "to-fifo");
  const RefusalCase cases[] = {
      {"missing folder", (dir / "missing" / "x").string(), ENOENT},
      {"a folder", (dir / "folder").string(), EISDIR},
      {"a name ending in a slash", (dir / "x/").string(), EISDIR},
      {"a FIFO", (dir / "fifo").string(), EINVAL},
      {"a link to a FIFO", (dir / "to-fifo").string(), EINVAL},
      {"a link to itself", (dir / "loop").string(), ELOOP},
  };
  const std::set<std::string> before = Names(dir);
  for (const RefusalCase& c : cases) {
    EXPECT_EQ(WriteFileSafely(c.target, "new"), c.error) << c.what;
  }
  // A refused write must not leave a temporary file either.
  EXPECT_EQ(Names(dir), before);
  EXPECT_EQ(ReadAll(dir / "folder" / "inside"), "k");
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_P(SafeFile, AFailurePartWayOrAnAbortLeavesTheOldFileAndNothingElse) {
  const fs::path target = dir / "list.pla";
  Put(target, "old contents");
  // The disk fills up at 64 KiB (a file-size limit holds for root too), in a child so that the
  // limit stays there.
  const int error = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Passing this limit raises SIGXFSZ, which would end the child. With the signal ignored, the
    // write fails with EFBIG instead.
    const rlimit limit{65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    SafeWriter w(target.string());
    // Offers up to 64 blocks of 4096 bytes, 256 KiB against a limit of 64 KiB, and stops at the
    // first write that reports failure.
    for (int i = 0; i < 64 && w.Write(std::string(4096, 'n'));) ++i;
    // Commit still returns the error after a failed write, and the child passes it on as its exit
    // status.
    return w.Commit();
  });
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(ReadAll(target), "old contents");
  EXPECT_EQ(Names(dir), std::set<std::string>{"list.pla"});

  {
    SafeWriter w(target.string());
    EXPECT_TRUE(w.Write("half"));
    w.Abort();
    EXPECT_NE(w.Commit(), 0) << "an abandoned write cannot be committed";
  }
  {
    // Goes out of scope without Commit, which has to discard the data just as Abort does.
    SafeWriter w(target.string());
    EXPECT_TRUE(w.Write("dropped with the writer"));
  }
  EXPECT_EQ(ReadAll(target), "old contents");
  EXPECT_EQ(Names(dir), std::set<std::string>{"list.pla"});
}

TEST_P(SafeFile, AKillMidSaveLeavesTheOldFileAndNoStrayFileAfterTheNextSave) {
  const fs::path target = dir / "list.pla";
  Put(target, "old contents");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    SafeWriter w(target.string());
    w.Write(std::string(1 << 20, 'n'));
    char c = 1;
    (void)!::write(ready[1], &c, 1);
    ::pause();  // killed here, mid-save
    ::_exit(0);
  }
  char c = 0;
  // Blocks until the child reports that its data is written, so the kill falls between writing and
  // committing.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(ReadAll(target), "old contents");
  if (!GetParam()) {
    EXPECT_EQ(Names(dir), std::set<std::string>{"list.pla"}) << "an unnamed file dies with its writer";
  } else {
    EXPECT_EQ(Names(dir).size(), 2u) << "the killed writer's named file is left until the next save";
  }
  // The child has been waited for by now, so its process id no longer belongs to a process and its
  // leftover counts as stale.
  EXPECT_EQ(WriteFileSafely(target.string(), "new"), 0);
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_EQ(Names(dir), std::set<std::string>{"list.pla"}) << "the next save sweeps what the killed one left";
}

TEST_P(SafeFile, ALiveWritersTemporaryFileAndOthersFilesAreNotSwept) {
  const fs::path target = dir / "list.pla";
  // Look like ours, but are not stale: this process's own, a live process's (our parent), and
  // names that only resemble the pattern.
  const std::string kept[] = {
      ".list.pla.quimbo-new-" + std::to_string(::getpid()) + "-1",
      ".list.pla.quimbo-new-" + std::to_string(::getppid()) + "-1",
      "list.pla.quimbo-new-1-1",
      ".list.pla.quimbo-new-x-1",
  };
  // A temporary name is a dot, the target's name, a marker, the writer's process id and a number.
  // The third name lacks the dot and the fourth has no number for the process id, so neither may
  // be swept.
  for (const std::string& name : kept) Put(dir / name, "keep");
  EXPECT_EQ(WriteFileSafely(target.string(), "new"), 0);
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Files, SafeFile, ::testing::Values(false, true), [](const auto& info) {
  return info.param ? std::string("NamedTemporary") : std::string("Unnamed");
});

// The folders above our files: made private, existing ones kept as they are, a file in the way
// refused by name.
TEST(PrivateFolders, MakesTheMissingOnesPrivateAndRefusesAFileInTheWay) {
  const fs::path root = fs::temp_directory_path() / ("quimbo-folders-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  // Adds group rights that a folder made by the function would not have, so a changed mode on the
  // existing folder would show.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(MakePrivateFolders((root / "a/b/c").string()), 0);
  EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
  for (const char* made : {"a", "a/b", "a/b/c"}) {
    // Each new level is checked, not just the last: rights for the owner and nobody else.
    EXPECT_EQ(fs::status(root / made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  }
  EXPECT_EQ(fs::status(root).permissions() & fs::perms::group_read, fs::perms::group_read) << "an existing one kept";
  EXPECT_EQ(MakePrivateFolders((root / "a/b/c").string()), 0) << "already there";
  Put(root / "file", "x");
  EXPECT_EQ(MakePrivateFolders((root / "file").string()), ENOTDIR);
  // Here the file stands in the middle of the path, above at its end; both give the same error.
  EXPECT_EQ(MakePrivateFolders((root / "file/under").string()), ENOTDIR);
  fs::remove_all(root);
}

}  // namespace
}  // namespace quimbo::files
