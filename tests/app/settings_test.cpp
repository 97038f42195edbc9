// The settings file on its own: where it lives, how keys are read, what a save writes and what it
// leaves alone. What each key's owner makes of an edited value: settings_program_test.cpp.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/output_device_setting.h"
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

TEST_F(Settings, NoFileGivesTheFallbacks) {
  EXPECT_EQ(settings.ReadInt("Repeat", 0), 0);
  EXPECT_EQ(settings.ReadInt("Position_X", 150), 150);
  EXPECT_EQ(settings.ReadString("Skin_File"), "");
  EXPECT_FALSE(std::filesystem::exists(path)) << "reading makes nothing";
}

TEST_F(Settings, KeysAreReadFromTheSettingsSectionOnly) {
  Put("[Other]\nVolume=-7\n[settings]\n Volume = -1500abc\nSkin_File=  /a b/c.bmp \nRepeat=x\n");
  EXPECT_EQ(settings.ReadInt("Volume", 0), -1500);
  EXPECT_EQ(settings.ReadInt("Repeat", 9), 9) << "no number: the fallback";
  EXPECT_EQ(settings.ReadString("Skin_File"), "/a b/c.bmp");
}

TEST_F(Settings, ASaveMakesTheFolderAndWritesInCallOrder) {
  settings.BeginSave();
  settings.WriteInt("Repeat", 2);
  settings.WriteInt("Position_X", -20);  // off the screen on the left: stored as it is, start-up clamps it
  settings.WriteString("Skin_File", "/usr/share/quimbo/skins/Walnut.bmp");
  EXPECT_TRUE(settings.EndSave());
  EXPECT_EQ(Get(), "[Settings]\nRepeat=2\nPosition_X=-20\nSkin_File=/usr/share/quimbo/skins/Walnut.bmp\n");
  EXPECT_EQ(settings.ReadInt("Position_X", 150), -20);
  EXPECT_EQ(settings.ReadString("Skin_File"), "/usr/share/quimbo/skins/Walnut.bmp");
}

// The output device is written once one is chosen, and kept written (empty) once the file has it.
TEST_F(Settings, TheOutputDeviceIsKeptOnceChosen) {
  auto save = [this](const std::string& device) {
    settings.BeginSave();
    settings.WriteInt("Repeat", 0);
    WriteOutputDevice(settings, device);
    EXPECT_TRUE(settings.EndSave());
  };
  save("");
  EXPECT_EQ(Get(), "[Settings]\nRepeat=0\n") << "never chosen: no key";
  save("USB Audio Analog Stereo");
  EXPECT_EQ(Get(), "[Settings]\nRepeat=0\nOutput_Device=USB Audio Analog Stereo\n");
  EXPECT_EQ(ReadOutputDevice(settings), "USB Audio Analog Stereo");
  save("");  // back to the default device
  EXPECT_EQ(Get(), "[Settings]\nRepeat=0\nOutput_Device=\n");
  EXPECT_EQ(ReadOutputDevice(settings), "");
  EXPECT_TRUE(settings.HasKey("Output_Device"));
  EXPECT_FALSE(settings.HasKey("Mute"));
}

// A skin whose name is no UTF-8 (a Latin-1 "café") is stored and read back as its own bytes.
TEST_F(Settings, ASkinNameThatIsNoUtf8KeepsItsBytes) {
  const std::string bytes = "/skins/caf\xe9 \xff.bmp";
  settings.BeginSave();
  settings.WriteString("Skin_File", NameBytes(NameFromBytes(bytes)));
  EXPECT_TRUE(settings.EndSave());
  EXPECT_NE(Get().find("Skin_File=" + bytes + "\n"), std::string::npos) << Get();
  EXPECT_EQ(NameBytes(NameFromBytes(settings.ReadString("Skin_File"))), bytes);
}

TEST_F(Settings, SaveKeepsWhatItDoesNotWrite) {
  Put("; written by hand\r\n[Settings]\r\nCheck_Audio_CD=1\r\nFuture_Key=yes\r\nVolume=-10\r\n[Recording]\r\nSampRate=1009\r\n");
  settings.BeginSave();
  settings.WriteInt("Volume", -20);
  settings.WriteInt("Repeat", 0);
  EXPECT_TRUE(settings.EndSave());
  EXPECT_EQ(Get(),
            "; written by hand\r\n[Settings]\r\nCheck_Audio_CD=1\r\nFuture_Key=yes\r\nVolume=-20\r\nRepeat=0\r\n"
            "[Recording]\r\nSampRate=1009\r\n");
}

TEST_F(Settings, ASaveThatCannotWriteSaysSoOnce) {
  Put("");
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);  // a folder where the file should be
  ::testing::internal::CaptureStderr();
  settings.BeginSave();
  settings.WriteInt("Repeat", 1);
  settings.WriteInt("Mute", 0);
  EXPECT_FALSE(settings.EndSave());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Quimbo: cannot save the settings to " + path + "\n");
  // The next save starts afresh.
  std::filesystem::remove(path);
  settings.BeginSave();
  settings.WriteInt("Repeat", 1);
  EXPECT_TRUE(settings.EndSave());
}

}  // namespace
}  // namespace quimbo
