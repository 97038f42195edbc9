// Reading and writing the effect states and the CD line through the mixer, and the sliders'
// arithmetic.
#include <gtest/gtest.h>

#include "fake_topologies.h"
#include "mixer/mixer_map.h"
#include "mixer/slider_math.h"

namespace quimbo {
namespace {

using namespace testmixer;

// Checks the values that reach the mixer's controls and the arithmetic behind them. Rig puts a
// device on a fake driver and runs discovery, so its tests start with a filled map. They then set
// a field and call an Apply method to inspect the recorded write, or set the fake's values and
// call a Read method to inspect the field. The arithmetic tests need no device and call the slider
// functions directly.
struct Rig {
  explicit Rig(FakeTopology t = CardShaped()) {
    std::vector<std::unique_ptr<MixerDriver>> drivers;
    auto d = std::make_unique<FakeMixerDriver>(std::move(t));
    fake = d.get();
    drivers.push_back(std::move(d));
    api = std::make_unique<MixerApi>(std::move(drivers));
    mixer.SetApi(api.get());
    EXPECT_TRUE(mixer.DiscoverMixer());
  }
  const FakeMixerDriver::Write& LastWrite(uint32_t id) const {
    // Searches from the newest write back, because one command can write several controls and a
    // test may write the same control many times.
    for (auto it = fake->Writes().rbegin(); it != fake->Writes().rend(); ++it) {
      if (it->details.dwControlID == id) return *it;
    }
    // Static, so the returned reference stays valid. The failure is recorded and the test goes on
    // with an empty write.
    static const FakeMixerDriver::Write none{};
    ADD_FAILURE() << "no write to control " << id;
    return none;
  }
  FakeMixerDriver* fake;
  std::unique_ptr<MixerApi> api;
  MixerDevice mixer;
};

TEST(Environment, TheCommandOrderWritesListAndBypass) {
  Rig rig;
  ASSERT_EQ(rig.mixer.environment, 1);
  struct Step {
    int32_t environment;
    std::vector<uint32_t> items;
    uint32_t bypass;
  };
  // pub -> stadium -> normal: normal sets the bypass and parks the list on the pub item.
  for (const Step& s : {Step{2, {0, 1, 0}, 0}, Step{3, {0, 0, 1}, 0}, Step{0, {0, 1, 0}, 1}, Step{1, {1, 0, 0}, 0}}) {
    rig.mixer.environment = s.environment;
    rig.mixer.ApplyEnvironment();
    EXPECT_EQ(rig.LastWrite(kEnvList).values, s.items) << s.environment;
    EXPECT_EQ(rig.LastWrite(kEnvList).details.cMultipleItems, 3u);
    EXPECT_EQ(rig.LastWrite(kEnvBypass).values, std::vector<uint32_t>{s.bypass}) << s.environment;
    // A value that no list item or bypass stands for, so a read that changes nothing cannot pass
    // as a correct one.
    rig.mixer.environment = -2;
    rig.mixer.ReadEnvironment();
    EXPECT_EQ(rig.mixer.environment, s.environment) << "reads back";
  }
}

TEST(Environment, BypassReadsNormalAndAnotherProgramsChoiceIsRead) {
  Rig rig;
  rig.fake->Values(kEnvBypass) = {1};
  // Three items for each of two channels, the third one set in both. The bypass has to win over
  // it.
  rig.fake->Values(kEnvList) = {0, 0, 1, 0, 0, 1};
  rig.mixer.ReadEnvironment();
  EXPECT_EQ(rig.mixer.environment, 0) << "bypassed: Normal whatever the list says";
  rig.fake->Values(kEnvBypass) = {0};
  rig.fake->Values(kEnvList) = {1, 0, 0, 1, 0, 0};
  rig.mixer.ReadEnvironment();
  EXPECT_EQ(rig.mixer.environment, 1);
  rig.fake->Values(kEnvList) = {0, 0, 0, 0, 0, 0};
  rig.mixer.ReadEnvironment();
  EXPECT_EQ(rig.mixer.environment, 1) << "no item set: unchanged";
}

TEST(Environment, ListItemsFollowTheirNames) {
  FakeTopology t = CardShaped();
  t.listTexts[kEnvList] = {"Stadium", "PUB", "Hall"};
  Rig rig(std::move(t));
  rig.mixer.environment = 1;
  rig.mixer.ApplyEnvironment();
  // Hall is now the third item, so effect 1 sets the last value, where the default names would set
  // the first.
  EXPECT_EQ(rig.LastWrite(kEnvList).values, (std::vector<uint32_t>{0, 0, 1}));
  rig.mixer.environment = 0;
  rig.mixer.ApplyEnvironment();
  EXPECT_EQ(rig.LastWrite(kEnvList).values, (std::vector<uint32_t>{0, 1, 0}));
}

TEST(VoiceAndKey, SwitchAndKeyValuesGoBothWays) {
  Rig rig;
  rig.mixer.voiceSuppression = 1;
  rig.mixer.ApplyVoiceSuppression();
  EXPECT_EQ(rig.LastWrite(kVoiceSwitch).values, std::vector<uint32_t>{1});
  // Any value but zero counts as on and is stored as 1.
  rig.fake->Values(kVoiceSwitch) = {7};
  rig.mixer.ReadVoiceSuppression();
  EXPECT_EQ(rig.mixer.voiceSuppression, 1);
  rig.fake->Values(kVoiceSwitch) = {0};
  rig.mixer.ReadVoiceSuppression();
  EXPECT_EQ(rig.mixer.voiceSuppression, 0);

  rig.mixer.ApplyVoiceLine();
  EXPECT_EQ(rig.LastWrite(kVoiceMute).values, std::vector<uint32_t>{0}) << "opens the voice path";

  for (int32_t k = -4; k <= 4; ++k) {
    rig.mixer.keyShift = k;
    rig.mixer.ApplyKeyShift();
    // Lies outside the range -4 to 4, so a failed read shows at once.
    rig.mixer.keyShift = 99;
    rig.mixer.ReadKeyShift();
    EXPECT_EQ(rig.mixer.keyShift, k) << "every written value reads back as its step";
  }
}

TEST(KeyArithmetic, DriverValuesReadAsTheirSteps) {
  // Pairs of neighbouring values mark where a step ends: 0x0E0E is still -4 and 0x0E0F already -3.
  // The last row is far above 0xFFFF and stays at the highest step.
  const std::pair<uint32_t, int32_t> cases[] = {{0, -4},      {0x0E0E, -4}, {0x0E0F, -3}, {0x7171, -1}, {0x7172, 0},
                                                {0x8D8D, 0},  {0x8D8E, 1},  {0xF1F1, 3},  {0xF1F2, 4},  {0xFFFF, 4},
                                                {0xFFFFFFFF, 4}};
  for (auto [value, step] : cases) EXPECT_EQ(KeyShiftOf(value), step) << std::hex << value;
}

TEST(KeyArithmetic, PointerHeightGivesTheStep) {
  // Heights grow downwards, so a larger y means a lower step. Step 3 covers the five heights 76 to
  // 80, while step 0 covers ten, 91 to 100. Above and below the track the step stays at 4 or -4.
  const std::pair<int, int32_t> cases[] = {{0, 4},   {75, 4},  {76, 3},  {80, 3},  {81, 2},   {90, 1},  {91, 0},
                                           {100, 0}, {101, -1}, {106, -2}, {111, -3}, {114, -3}, {115, -4}, {200, -4}};
  for (auto [y, step] : cases) EXPECT_EQ(KeyShiftFromY(y), step) << "y " << y;
  for (int y = 91; y <= 100; ++y) EXPECT_EQ(KeyShiftFromY(y), 0) << "y " << y;
  EXPECT_EQ(KeyOffset(4), 40);
  EXPECT_EQ(KeyOffset(-4), 0);
}

TEST(VolumeArithmetic, HeightOffsetsAndTheCdLineValue) {
  // The range runs from y 15 to y 55, with heights beyond either end held at the end's value. The
  // middle, 35, gives half of -3000.
  const std::pair<int, int32_t> heights[] = {{12, 0}, {15, 0}, {35, -1500}, {55, -3000}, {58, -3000}, {16, -74}};
  for (auto [y, v] : heights) EXPECT_EQ(VolumeFromY(y), v) << "y " << y;
  // The hit offset spreads 3000 over 40 pixels, so -1500 gives 20. The draw offset is one less,
  // except at the bottom, where both are 0.
  EXPECT_EQ(VolumeHitOffset(0), 40);
  EXPECT_EQ(VolumeDrawOffset(0), 39) << "drawn a pixel below its hit rectangle";
  EXPECT_EQ(VolumeHitOffset(-1500), 20);
  EXPECT_EQ(VolumeDrawOffset(-1500), 19);
  EXPECT_EQ(VolumeHitOffset(-3000), 0);
  EXPECT_EQ(VolumeDrawOffset(-3000), 0);
  EXPECT_EQ(CdLineValue(0, 0xFFFF), 0xFFFFu) << "the full maximum, not (max / 3000) * 3000";
  // One below the top already uses the whole-number factor: 65535 / 3000 is 21, times 2999. Only
  // volume 0 gets the full maximum.
  EXPECT_EQ(CdLineValue(-1, 0xFFFF), 21u * 2999);
  EXPECT_EQ(CdLineValue(-3000, 0xFFFF), 0u);
}

TEST(CdLine, VolumeAndMuteGoToTheRightControls) {
  Rig rig;
  rig.mixer.ApplyVolumeToCdLine(-1500);
  // Refers into the fake's record of writes, so it is used up before the next Apply call adds to
  // that record.
  const auto& w = rig.LastWrite(kCdVolume);
  EXPECT_EQ(w.values, (std::vector<uint32_t>{21 * 1500, 21 * 1500}));
  EXPECT_EQ(w.details.cChannels, 2u);
  rig.mixer.ApplyVolumeToCdLine(0);
  EXPECT_EQ(rig.LastWrite(kCdVolume).values, (std::vector<uint32_t>{0xFFFF, 0xFFFF}));
  rig.mixer.ApplyMuteToCdLine(true);
  EXPECT_EQ(rig.LastWrite(kCdMute).values, std::vector<uint32_t>{1});
  rig.mixer.ApplyMuteToCdLine(false);
  EXPECT_EQ(rig.LastWrite(kCdMute).values, std::vector<uint32_t>{0});
}

TEST(CdLine, WithoutTheWantedTypeNothingIsWrittenAndWithBothTheSecondIsUsed) {
  FakeTopology t = CardShaped();
  // Two volume controls fill the two places kept for the CD line. Their different maxima tell
  // which one was used.
  LineOf(t, SourceId(0, 1))->controls = {Control(12, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 3000),
                                         Control(13, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 6000),
                                         Control(kCdMute, MIXERCONTROL_CONTROLTYPE_MUTE)};
  t.values[12] = {0, 0};
  t.values[13] = {0, 0};
  Rig rig(std::move(t));
  // Counted from here, so writes made during discovery would not matter.
  const size_t before = rig.fake->Writes().size();
  rig.mixer.ApplyMuteToCdLine(true);
  EXPECT_EQ(rig.fake->Writes().size(), before) << "the mute is the third control: not kept, not written";
  rig.mixer.ApplyVolumeToCdLine(-1000);
  ASSERT_EQ(rig.fake->Writes().size(), before + 1);
  EXPECT_EQ(rig.fake->Writes().back().details.dwControlID, 13u);
  // The second control's maximum gives 6000 / 3000 = 2, and -1000 lies 2000 above the bottom, so
  // 4000 is written. The first control would have given 2000.
  EXPECT_EQ(rig.fake->Writes().back().values, (std::vector<uint32_t>{4000, 4000}));
}

}  // namespace
}  // namespace quimbo
