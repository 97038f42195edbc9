// The profile file layer against the old INI rules: name matching, integer reads, writes that
// keep every other byte, and saves that never leave a half-written file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/profile/profile.h"

namespace quimbo::profile {
namespace {

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quimbo-profile-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    path = dir + "/quimbo.ini";
  }
  void TearDown() override {
    testing::SetBeforeRename({});
    std::filesystem::remove_all(dir);
  }
  void Put(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
  std::string Get() const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Files left in the folder besides the profile (a temporary file that was not cleaned up).
  int Others() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) n += entry.path().filename() != "quimbo.ini";
    return n;
  }
  std::string dir, path;
};

struct ReadCase {
  const char* file;
  const char* section;
  const char* key;
  int32_t def;
  int32_t expected;
};

TEST_F(Profile, IntegerReads) {
  const ReadCase cases[] = {
      {"[Settings]\nVolume=-1500\n", "Settings", "Volume", 0, -1500},
      {"[settings]\nVOLUME=-1500\n", "SETTINGS", "volume", 0, -1500},          // names without case
      {"[ Settings ]\r\n  Volume  =  -15abc  \r\n", "Settings", "Volume", 7, -15},  // blanks, CRLF, leading decimal
      {"[Settings]\nVolume=abc\n", "Settings", "Volume", 42, 42},
      {"[Settings]\nVolume=+7\n", "Settings", "Volume", 0, 7},
      {"[Settings]\nVolume=\n", "Settings", "Volume", 9, 9},
      {"[Settings]\nVolume=99999999999\n", "Settings", "Volume", 0, INT32_MAX},  // clamped
      {"[Settings]\nVolume=-99999999999\n", "Settings", "Volume", 0, INT32_MIN},
      {"[Settings]\nVolume=-2147483648\n", "Settings", "Volume", 0, INT32_MIN},
      {"[Settings]\n;Volume=5\nVolume=6\n", "Settings", "Volume", 0, 6},        // comment skipped
      {"[Other]\nVolume=5\n[Settings]\nRepeat=1\n", "Settings", "Volume", 3, 3},  // another section's key
      {"[Settings]\nVolume=5\nVolume=6\n", "Settings", "Volume", 0, 5},         // the first one counts
      {"Volume=5\n", "Settings", "Volume", 4, 4},                               // no section
  };
  for (const ReadCase& c : cases) {
    Put(c.file);
    EXPECT_EQ(GetPrivateProfileIntA(c.section, c.key, c.def, path), c.expected) << c.file;
  }
  EXPECT_EQ(GetPrivateProfileIntA("Settings", "Volume", 11, dir + "/missing.ini"), 11);
}

TEST_F(Profile, StringReadsTrimTheValueAndGiveTheDefaultWhenMissing) {
  Put("[Settings]\r\nSkin_File =  /home/u/Dark skin.bmp \r\nEmpty=\r\n");
  EXPECT_EQ(GetPrivateProfileStringA("settings", "skin_file", "-", path), "/home/u/Dark skin.bmp");
  EXPECT_EQ(GetPrivateProfileStringA("Settings", "Empty", "-", path), "");
  EXPECT_EQ(GetPrivateProfileStringA("Settings", "Absent", "-", path), "-");
  EXPECT_EQ(GetPrivateProfileStringA("Settings", "Skin_File", "-", dir + "/missing.ini"), "-");
}

struct WriteCase {
  const char* before;  // nullptr: no file
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

TEST_F(Profile, WritesChangeOneLineAndKeepEveryOther) {
  const WriteCase cases[] = {
      {nullptr, "Settings", "Repeat", "2", "[Settings]\nRepeat=2\n"},
      {"", "Settings", "Repeat", "2", "[Settings]\nRepeat=2\n"},
      // Replaced in place, the file's own spelling and CRLF endings kept, comments and unknown keys untouched.
      {"; mine\r\n[SETTINGS]\r\nmystery=1\r\nrepeat = 0\r\n\r\n[Recording]\r\nSampRate=1011\r\n", "Settings", "Repeat",
       "3", "; mine\r\n[SETTINGS]\r\nmystery=1\r\nrepeat=3\r\n\r\n[Recording]\r\nSampRate=1011\r\n"},
      // A new key lands after the section's last line, before the blank line and the next section.
      {"[Settings]\nRepeat=1\n\n[Recording]\nChannels=1017\n", "settings", "Mute", "1",
       "[Settings]\nRepeat=1\nMute=1\n\n[Recording]\nChannels=1017\n"},
      // A new section goes at the end; a last line without its ending gets one.
      {"[Settings]\nRepeat=1", "Recording", "SampSize", "1014", "[Settings]\nRepeat=1\n[Recording]\nSampSize=1014\n"},
      {"[Recording]\r\nSampRate=1009", "Recording", "Channels", "1016", "[Recording]\r\nSampRate=1009\r\nChannels=1016\r\n"},
      // An empty value writes the key with nothing after '='.
      {"[Settings]\nSkin_File=/a.bmp\n", "Settings", "Skin_File", "", "[Settings]\nSkin_File=\n"},
      // A commented-out key is not the key.
      {"[Settings]\n;Volume=-5\n", "Settings", "Volume", "-1500", "[Settings]\n;Volume=-5\nVolume=-1500\n"},
  };
  for (const WriteCase& c : cases) {
    ::unlink(path.c_str());
    if (c.before) Put(c.before);
    EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, path)) << c.key;
    EXPECT_EQ(Get(), c.after) << (c.before ? c.before : "(no file)");
    EXPECT_EQ(Others(), 0) << "no temporary file left behind";
  }
}

TEST_F(Profile, ValuesThatWouldBreakTheLayoutAreRefused) {
  Put("[Settings]\nRepeat=1\n");
  EXPECT_FALSE(WritePrivateProfileStringA("Settings", "Skin_File", "/a\n[Evil]\nx=1", path));
  EXPECT_FALSE(WritePrivateProfileStringA("Settings", "a=b", "1", path));
  EXPECT_FALSE(WritePrivateProfileStringA("Set]tings", "a", "1", path));
  EXPECT_EQ(Get(), "[Settings]\nRepeat=1\n");
}

TEST_F(Profile, AnInterruptedSaveLeavesTheOldFileWhole) {
  const std::string old = "[Settings]\nRepeat=1\nVolume=-1500\n";
  Put(old);
  bool reached = false;
  testing::SetBeforeRename([&] {
    reached = true;
    return false;
  });
  EXPECT_FALSE(WritePrivateProfileStringA("Settings", "Repeat", "2", path));
  EXPECT_TRUE(reached);
  EXPECT_EQ(Get(), old);
  EXPECT_EQ(Others(), 0);
}

TEST_F(Profile, AFailedWriteReportsFailureAndChangesNothing) {
  EXPECT_FALSE(WritePrivateProfileStringA("Settings", "Repeat", "2", dir + "/no/such/folder/quimbo.ini"));
  EXPECT_FALSE(WritePrivateProfileStringA("Settings", "Repeat", "2", dir)) << "a folder is no profile";
  const std::string old = "[Settings]\nRepeat=1\n";
  Put(old);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "running as a user who may write anything";
  EXPECT_FALSE(WritePrivateProfileStringA("Settings", "Repeat", "2", path));
  EXPECT_EQ(Get(), old);
}

TEST_F(Profile, ALongPathThatIsNotUtf8RoundTripsWhole) {
  std::string skin = dir + "/";
  while (skin.size() < 496) skin += "\xC3\x28\xFF\xFE" "ab";  // invalid UTF-8 sequences
  skin.resize(496);
  skin += ".bmp";
  ASSERT_EQ(skin.size(), 500u);
  EXPECT_TRUE(WritePrivateProfileStringA("Settings", "Skin_File", skin, path));
  EXPECT_EQ(GetPrivateProfileStringA("Settings", "Skin_File", "", path), skin);

  // The profile's own path may be such bytes as well.
  const std::string oddDir = dir + "/\xFF\xFE-config";
  ASSERT_EQ(::mkdir(oddDir.c_str(), 0700), 0);
  EXPECT_TRUE(WritePrivateProfileStringA("Settings", "Repeat", "3", oddDir + "/quimbo.ini"));
  EXPECT_EQ(GetPrivateProfileIntA("Settings", "Repeat", 0, oddDir + "/quimbo.ini"), 3);
}

// A profile that is a FIFO or a link to a device reads as unreadable at once: the defaults, and
// a write that fails and leaves it as it was.
TEST_F(Profile, AFifoOrADeviceGivesTheDefaultsWithoutWaiting) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const std::string zero = dir + "/zero.ini";
  std::filesystem::create_symlink("/dev/zero", zero);
  for (const std::string& p : {path, zero}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(GetPrivateProfileIntA("Settings", "Volume", -7, p), -7);
    EXPECT_EQ(GetPrivateProfileStringA("Settings", "Skin_File", "none", p), "none");
    EXPECT_FALSE(WritePrivateProfileStringA("Settings", "Volume", "0", p));
  }
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Profile, ASymbolicLinkStaysALink) {
  struct Case {
    const char* what;
    bool absolute;       // the link names the file by its full path, else relative to the link
    const char* before;  // the linked file's contents, or nullptr: the link dangles
    const char* after;
  };
  const Case cases[] = {
      {"link to a profile", true, "[Settings]\nRepeat=1\n", "[Settings]\nRepeat=2\n"},
      {"relative link", false, "[Settings]\nRepeat=1\n", "[Settings]\nRepeat=2\n"},
      {"dangling link", false, nullptr, "[Settings]\nRepeat=2\n"},
      {"dangling absolute link", true, nullptr, "[Settings]\nRepeat=2\n"},
  };
  for (const Case& c : cases) {
    const std::string real = dir + "/real.ini";
    ::unlink(real.c_str());
    if (c.before) std::ofstream(real) << c.before;
    ::unlink(path.c_str());
    ASSERT_EQ(::symlink(c.absolute ? real.c_str() : "real.ini", path.c_str()), 0);
    EXPECT_TRUE(WritePrivateProfileStringA("Settings", "Repeat", "2", path)) << c.what;
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what;
    std::ifstream in(real, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), c.after) << c.what;
    EXPECT_EQ(Others(), 1) << c.what << ": only the linked file beside the link";
  }
}

// The first save makes the folders it needs (a first run has no settings folder yet), private
// to the user.
TEST_F(Profile, MakeProfileFolderMakesTheMissingFoldersPrivate) {
  for (const char* under : {"/quimbo/quimbo.ini", "/config/quimbo/rec.ini"}) {
    const std::string target = dir + under;
    EXPECT_FALSE(WritePrivateProfileStringA("Recording", "Rate", "2", target)) << "the writer makes no folder";
    ASSERT_TRUE(MakeProfileFolder(target)) << under;
    ASSERT_TRUE(WritePrivateProfileStringA("Recording", "Rate", "2", target)) << under;
    EXPECT_EQ(GetPrivateProfileIntA("Recording", "Rate", 0, target), 2) << under;
    struct stat st {};
    ASSERT_EQ(::stat(std::filesystem::path(target).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << under;
  }
  // A file where a folder would have to be is no folder: the save fails.
  Put("x");
  EXPECT_FALSE(MakeProfileFolder(path + "/sub/rec.ini"));
}

}  // namespace
}  // namespace quimbo::profile
