// The attributes' plain logic: the user-defined rate, the resolved format and the [Recording]
// keys.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>

#include "recorder/wave_format.h"

namespace quimbo {
namespace {

TEST(UserRate, KilohertzTextGivesHertz) {
  // Leading spaces and trailing text are ignored, so "32kHz" reads as 32. The limits are 8000 and
  // 48000 Hz inclusive and apply to the whole hertz: 48.0001 becomes 48000 and passes, 48.001
  // becomes 48001 and fails. Text without a number, or one too large for a double, gives 0.
  const std::tuple<const char*, bool, int> cases[] = {
      {"11.025", true, 11025}, {"22.05", true, 22050}, {"44.1", true, 44100}, {"8", true, 8000},
      {"48", true, 48000},     {"48.0001", true, 48000}, {"  32", true, 32000}, {"32kHz", true, 32000},
      {"7.999", false, 7999},  {"0.5", false, 500},      {"", false, 0},        {"abc", false, 0},
      {"48.001", false, 48001}, {"-44.1", false, -44100}, {"1e400", false, 0},
  };
  for (const auto& [text, ok, hz] : cases) {
    RecorderState s;
    // No row expects 1, so a value that was never stored shows up.
    s.userRate = 1;
    EXPECT_EQ(ReadUserRate(QString::fromLatin1(text), s), ok) << text;
    EXPECT_EQ(s.userRate, hz) << text << ": stored even when refused";
  }
}

TEST(WaveFormatOf, ChoicesResolveAndForeignOnesKeepTheValue) {
  struct Case {
    int rate, size, channels, userRate;
    // A block is channels * bits / 8 in whole bytes, and bytes per second is the rate times the
    // block. 16-bit stereo gives 4 and 44100 * 4 = 176400; the odd case gives 3 * 9 / 8 = 3 and 7
    // * 3 = 21.
    int sampleRate, bits, channelCount, blockAlign, bytesPerSecond;
  };
  const Case cases[] = {
      {kRate11025, kSize8, kMono, 0, 11025, 8, 1, 1, 11025},
      {kRate44100, kSize16, kStereo, 0, 44100, 16, 2, 4, 176400},
      {kRate22050, kSize16, kMono, 0, 22050, 16, 1, 2, 44100},
      {kRateUser, kSize8, kMono, 32000, 32000, 8, 1, 1, 32000},
      {999, 0, 5, 0, 7, 9, 3, 3, 21},  // none of the ids: the earlier values stay
  };
  for (const Case& c : cases) {
    RecorderState s;
    // Values that no choice produces, so the last row can tell kept from resolved.
    s.sampleRate = 7, s.bitsPerSample = 9, s.channels = 3;
    s.rateChoice = c.rate, s.sizeChoice = c.size, s.channelChoice = c.channels, s.userRate = c.userRate;
    ResolveWaveFormat(s);
    const WaveFormat f = MakeWaveFormat(s);
    EXPECT_EQ(f.sampleRate, c.sampleRate);
    EXPECT_EQ(f.bitsPerSample, c.bits);
    EXPECT_EQ(f.channels, c.channelCount);
    EXPECT_EQ(f.blockAlign, c.blockAlign) << c.rate;
    EXPECT_EQ(f.avgBytesPerSec, c.bytesPerSecond) << c.rate;
  }
}

TEST(RecordingKeys, DefaultsForeignIdsAndTheWrite) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("quimbo.ini").toStdString();
  // The file does not exist yet, so these are the defaults.
  RecordingChoices c = LoadRecordingChoices(path);
  EXPECT_EQ(c.rate, kRate44100);
  EXPECT_EQ(c.size, kSize16);
  EXPECT_EQ(c.channels, kStereo);

  // The size and channel keys hold ids that belong to other groups, and each falls back to its own
  // default. The section is found despite its lower-case name.
  std::ofstream(path) << "[Settings]\nRepeat=1\n[recording]\nSampRate=1012\nSampSize=1016\nChannels=1009\n";
  c = LoadRecordingChoices(path);
  EXPECT_EQ(c.rate, kRateUser);
  EXPECT_EQ(c.size, kSize16) << "a channels id is no sample size";
  EXPECT_EQ(c.channels, kStereo) << "a rate id is no channel count";

  EXPECT_TRUE(SaveRecordingChoices({kRate11025, kSize8, kMono}, path));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // The values are replaced in place: the other section and the section name's spelling survive.
  EXPECT_EQ(text.str(), "[Settings]\nRepeat=1\n[recording]\nSampRate=1009\nSampSize=1014\nChannels=1016\n");
}

// The first run has no settings folder yet: the first OK in the attributes dialog makes it.
TEST(RecordingKeys, TheFirstSaveMakesTheSettingsFolder) {
  QTemporaryDir dir;
  // Neither of the two folders exists, so the save has to create both before it can write.
  const std::string path = dir.filePath("config/quimbo/quimbo.ini").toStdString();
  ASSERT_TRUE(SaveRecordingChoices({kRate22050, kSize8, kMono}, path));
  const RecordingChoices c = LoadRecordingChoices(path);
  EXPECT_EQ(c.rate, kRate22050);
  EXPECT_EQ(c.size, kSize8);
  EXPECT_EQ(c.channels, kMono);
}

}  // namespace
}  // namespace quimbo
