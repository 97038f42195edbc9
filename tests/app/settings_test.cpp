// The settings file on its own: where it lives, what a load makes of edited values, what a save
// writes and what it leaves alone.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/settings.h"
#include "platform/resources/file_names.h"

namespace quimbo {
namespace {

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    config = dir.filePath("config").toStdString();
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    path = config + "/quimbo/quimbo.ini";
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  void Put(const std::string& text) {
    std::filesystem::create_directories(config + "/quimbo");
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string Get() const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  QTemporaryDir dir;
  std::string config, path;
  CSettings settings;
};

TEST_F(Settings, PathFollowsTheConfigurationFolder) {
  EXPECT_EQ(SettingsPath(), path);
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  for (const char* unusable : {"", "relative/config"}) {
    ::setenv("XDG_CONFIG_HOME", unusable, 1);
    EXPECT_EQ(SettingsPath(), std::string(home) + "/.config/quimbo/quimbo.ini") << '"' << unusable << '"';
  }
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsPath(), std::string(home) + "/.config/quimbo/quimbo.ini");
}

TEST_F(Settings, NoFileGivesTheDefaults) {
  const SettingsValues v = settings.Load();
  EXPECT_EQ(v.repeatMode, RepeatMode::kNone);
  EXPECT_FALSE(v.mute);
  EXPECT_EQ(v.volume, 0);
  EXPECT_EQ(v.positionX, 150);
  EXPECT_EQ(v.positionY, 150);
  EXPECT_FALSE(v.checkAudioCd);
  EXPECT_TRUE(v.skinFile.isEmpty());
}

struct EditedCase {
  const char* line;
  RepeatMode repeatMode;
  int32_t volume;
  bool mute, checkAudioCd;
};

TEST_F(Settings, EditedValuesAreBroughtIntoRange) {
  const EditedCase cases[] = {
      {"Repeat=1", RepeatMode::kItem, 0, false, false},
      {"Repeat=2", RepeatMode::kList, 0, false, false},
      {"Repeat=3", RepeatMode::kShuffle, 0, false, false},
      {"Repeat=4", RepeatMode::kNone, 0, false, false},
      {"Repeat=-1", RepeatMode::kNone, 0, false, false},
      {"Volume=-1500", RepeatMode::kNone, -1500, false, false},
      {"Volume=-3001", RepeatMode::kNone, -3000, false, false},
      {"Volume=250", RepeatMode::kNone, 0, false, false},
      {"Mute=1", RepeatMode::kNone, 0, true, false},
      {"Mute=-7", RepeatMode::kNone, 0, true, false},
      {"Check_Audio_CD=2", RepeatMode::kNone, 0, false, true},
  };
  for (const EditedCase& c : cases) {
    Put(std::string("[Settings]\n") + c.line + "\n");
    const SettingsValues v = settings.Load();
    EXPECT_EQ(v.repeatMode, c.repeatMode) << c.line;
    EXPECT_EQ(v.volume, c.volume) << c.line;
    EXPECT_EQ(v.mute, c.mute) << c.line;
    EXPECT_EQ(v.checkAudioCd, c.checkAudioCd) << c.line;
  }
}

TEST_F(Settings, SaveMakesTheFolderAndWritesTheSixKeysInOrder) {
  SettingsValues v;
  v.repeatMode = RepeatMode::kList;
  v.mute = true;
  v.volume = -1500;
  v.positionX = -20;  // off the screen on the left: stored as it is, start-up clamps it
  v.positionY = 300;
  v.checkAudioCd = true;  // never written
  v.skinFile = QStringLiteral("/usr/share/quimbo/skins/Walnut.bmp");
  EXPECT_TRUE(settings.Save(v));
  EXPECT_EQ(Get(),
            "[Settings]\nRepeat=2\nMute=1\nVolume=-1500\nPosition_X=-20\nPosition_Y=300\n"
            "Skin_File=/usr/share/quimbo/skins/Walnut.bmp\n");
  const SettingsValues back = settings.Load();
  EXPECT_EQ(back.skinFile, v.skinFile);
  EXPECT_EQ(back.positionX, -20);
  EXPECT_FALSE(back.checkAudioCd);
}

// The output device is written once one is chosen, and kept written (empty) once the file has it.
TEST_F(Settings, TheOutputDeviceIsKeptOnceChosen) {
  SettingsValues v;
  v.outputDevice = "USB Audio Analog Stereo";
  EXPECT_TRUE(settings.Save(v));
  EXPECT_EQ(Get(),
            "[Settings]\nRepeat=0\nMute=0\nVolume=0\nPosition_X=150\nPosition_Y=150\nSkin_File=\n"
            "Output_Device=USB Audio Analog Stereo\n");
  EXPECT_EQ(settings.Load().outputDevice, v.outputDevice);
  v.outputDevice.clear();  // back to the default device
  EXPECT_TRUE(settings.Save(v));
  EXPECT_EQ(Get(), "[Settings]\nRepeat=0\nMute=0\nVolume=0\nPosition_X=150\nPosition_Y=150\nSkin_File=\nOutput_Device=\n");
  EXPECT_EQ(settings.Load().outputDevice, "");
}

// A skin whose name is no UTF-8 (a Latin-1 "café") is stored and read back as its own bytes.
TEST_F(Settings, ASkinNameThatIsNoUtf8KeepsItsBytes) {
  const std::string bytes = "/skins/caf\xe9 \xff.bmp";
  SettingsValues v;
  v.skinFile = NameFromBytes(bytes);
  EXPECT_TRUE(settings.Save(v));
  EXPECT_NE(Get().find("Skin_File=" + bytes + "\n"), std::string::npos) << Get();
  EXPECT_EQ(NameBytes(settings.Load().skinFile), bytes);
}

TEST_F(Settings, SaveKeepsWhatItDoesNotOwn) {
  Put("; written by hand\r\n[Settings]\r\nCheck_Audio_CD=1\r\nFuture_Key=yes\r\nVolume=-10\r\n[Recording]\r\nSampRate=1009\r\n");
  SettingsValues v = settings.Load();
  EXPECT_TRUE(v.checkAudioCd);
  v.volume = -20;
  EXPECT_TRUE(settings.Save(v));
  EXPECT_EQ(Get(),
            "; written by hand\r\n[Settings]\r\nCheck_Audio_CD=1\r\nFuture_Key=yes\r\nVolume=-20\r\nRepeat=0\r\n"
            "Mute=0\r\nPosition_X=150\r\nPosition_Y=150\r\nSkin_File=\r\n[Recording]\r\nSampRate=1009\r\n");
}

TEST_F(Settings, ASaveThatCannotWriteSaysSoOnce) {
  Put("");
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);  // a folder where the file should be
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(settings.Save(SettingsValues{}));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Quimbo: cannot save the settings to " + path + "\n");
}

}  // namespace
}  // namespace quimbo
