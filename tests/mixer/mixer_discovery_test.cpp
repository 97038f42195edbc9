// Mixer discovery over topologies written as data: which device is taken, which are opened and
// closed, and what the map records.
#include <gtest/gtest.h>

#include <functional>

#include "fake_topologies.h"
#include "mixer/mixer_map.h"

namespace quimbo {
namespace {

using namespace testmixer;

// Runs mixer discovery against fake devices and checks the outcome from both sides. A case builds
// its topologies, the parameterised test wraps them in fake drivers owned by a MixerApi, and
// DiscoverMixer then searches them. The open and close counts are read from the fakes, the
// recorded shape from the device's map. The DiscoveryLife tests build their own setup to cover
// repeated calls, closing, an empty or null API, and the first read of the effect states.
struct DiscoveryCase {
  const char* name;
  // A factory, not a stored vector: the test moves the topologies into drivers, while the case
  // table stays const.
  std::function<std::vector<FakeTopology>()> devices;
  bool found;
  int chosen;                     // device index left open, -1 none
  // Both need one entry for each device that the factory builds, because the test indexes them
  // without a bounds check.
  std::vector<int> opens, closes;  // per device
  // The position is the list item and the value its effect: 1 hall, 2 pub, 3 stadium.
  std::array<int, 3> itemEffect{1, 2, 3};  // the card shape names its items hall, pub, stadium
  int bypassIndex = 1;
  uint32_t voiceLineId = DestId(3);
};
void PrintTo(const DiscoveryCase& c, std::ostream* os) { *os << c.name; }

std::vector<FakeTopology> One(FakeTopology t) { return {std::move(t)}; }
// Changes only the item texts. Matching ignores case, and an item with an unknown name keeps the
// default for its position, which is 3, 2, 1. So pub, x, x gives 2, 2, 1: the first by name, the
// other two by position.
FakeTopology WithNames(std::vector<std::string> names) {
  FakeTopology t = CardShaped();
  t.listTexts[kEnvList] = std::move(names);
  return t;
}

// Rows stop early when the last fields keep their default values. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores.
const DiscoveryCase kCases[] = {
    {"card_shape_is_found", [] { return One(CardShaped()); }, true, 0, {1}, {0}},
    {"two_matching_devices_take_the_lower_index_and_never_open_the_other",
     [] { return std::vector<FakeTopology>{CardShaped(), CardShaped()}; }, true, 0, {1, 0}, {0, 0}},
    {"environment_with_five_controls_is_rejected_and_closed",
     [] {
       FakeTopology bad = CardShaped();
       // The mismatch shows only after opening, so device 0 counts one open and one close before
       // the search goes on to device 1.
       LineOf(bad, DestId(2))->controls.push_back(Control(99, MIXERCONTROL_CONTROLTYPE_FADER));
       return std::vector<FakeTopology>{bad, CardShaped()};
     },
     true, 1, {1, 1}, {1, 0}},
    {"three_destinations_are_not_even_opened",
     [] {
       FakeTopology small = CardShaped();
       // The lines themselves stay as they were. Zero opens shows that the reported count alone
       // rules the device out.
       small.reportedDestinations = 3;
       return One(small);
     },
     false, -1, {0}, {0}},
    {"a_device_with_only_the_voice_destination_is_closed",
     [] {
       FakeTopology t = CardShaped();
       // Spoils only the environment destination; the voice destination still matches, and that is
       // not enough to keep the device.
       LineOf(t, DestId(2))->line.cConnections = 2;
       return One(t);
     },
     false, -1, {1}, {1}},
    {"two_voice_shaped_destinations_take_the_higher_index",
     [] {
       FakeTopology t = CardShaped();
       // The row expects DestId(4) in place of DestId(3), so the test skips its checks of the
       // card's own voice and key controls.
       t.lines.push_back(Destination(4, 1, {Control(60, MIXERCONTROL_CONTROLTYPE_MUTE), Control(61, MIXERCONTROL_CONTROLTYPE_ONOFF)}));
       return One(t);
     },
     true, 0, {1}, {0}, {1, 2, 3}, 1, DestId(4)},
    {"names_Stadium_PUB_Hall", [] { return One(WithNames({"Stadium", "PUB", "Hall"})); }, true, 0, {1}, {0}, {3, 2, 1}},
    {"names_hall_pub_stadium", [] { return One(WithNames({"hall", "pub", "stadium"})); }, true, 0, {1}, {0}, {1, 2, 3}},
    {"names_a_b_c_keep_the_defaults", [] { return One(WithNames({"a", "b", "c"})); }, true, 0, {1}, {0}, {3, 2, 1}},
    {"names_hall_hall_x", [] { return One(WithNames({"hall", "hall", "x"})); }, true, 0, {1}, {0}, {1, 1, 1}},
    {"a_fourth_name_is_ignored", [] { return One(WithNames({"pub", "x", "x", "hall"})); }, true, 0, {1}, {0}, {2, 2, 1}},
    {"no_bypass_switch_keeps_index_1",
     [] {
       FakeTopology t = CardShaped();
       auto& c = LineOf(t, DestId(2))->controls;
       // The control with the bypass id is still there at index 3, but as an on/off type, so it is
       // not taken for the bypass. The recorded index stays 1, where a fader now sits.
       c = {Control(kEnvDecay, MIXERCONTROL_CONTROLTYPE_FADER), Control(kEnvWet, MIXERCONTROL_CONTROLTYPE_FADER),
            Control(kEnvList, MIXERCONTROL_CONTROLTYPE_MUX, 3), Control(kEnvBypass, MIXERCONTROL_CONTROLTYPE_ONOFF)};
       return One(t);
     },
     true, 0, {1}, {0}, {1, 2, 3}, 1},
    {"bypass_switch_found_where_it_is",
     [] {
       FakeTopology t = CardShaped();
       auto& c = LineOf(t, DestId(2))->controls;
       std::swap(c[1], c[3]);
       return One(t);
     },
     true, 0, {1}, {0}, {1, 2, 3}, 3},
};

class Discovery : public testing::TestWithParam<DiscoveryCase> {};

TEST_P(Discovery, TakesTheRightDeviceAndRecordsItsShape) {
  const DiscoveryCase& c = GetParam();
  std::vector<std::unique_ptr<MixerDriver>> drivers;
  // Plain pointers to drivers that the API will own. Moving a unique_ptr leaves its object in
  // place, so they stay valid as long as api lives.
  std::vector<FakeMixerDriver*> fakes;
  for (FakeTopology& t : c.devices()) {
    auto d = std::make_unique<FakeMixerDriver>(std::move(t));
    fakes.push_back(d.get());
    drivers.push_back(std::move(d));
  }
  MixerApi api(std::move(drivers));
  MixerDevice mixer(&api);
  EXPECT_EQ(mixer.DiscoverMixer(), c.found);
  EXPECT_EQ(mixer.map.opened, c.found);
  for (size_t i = 0; i < fakes.size(); ++i) {
    EXPECT_EQ(fakes[i]->Opens(), c.opens[i]) << "device " << i;
    EXPECT_EQ(fakes[i]->Closes(), c.closes[i]) << "device " << i;
    // A chosen value of -1 equals no index, so a row without a match demands that every device
    // ends up closed.
    EXPECT_EQ(fakes[i]->IsOpen(), int(i) == c.chosen) << "device " << i;
  }
  // The map must hold no ids after a failed search, even where a device was opened and looked at
  // first.
  if (!c.found) {
    EXPECT_EQ(mixer.map.mixerHandle, 0u);
    EXPECT_EQ(mixer.map.envLineId, kNoLine);
    EXPECT_EQ(mixer.map.voiceLineId, kNoLine);
    return;
  }
  const MixerMap& m = mixer.map;
  EXPECT_EQ(m.envLineId, DestId(2));
  EXPECT_EQ(m.envChannels, 2u);
  EXPECT_EQ(m.voiceLineId, c.voiceLineId);
  EXPECT_EQ(m.envItemEffect, c.itemEffect);
  EXPECT_EQ(m.envBypassIndex, c.bypassIndex);
  // Goes through the recorded index, so it holds wherever the list control sits in its line.
  EXPECT_EQ(m.envControls[m.envListIndex].dwControlID, uint32_t(kEnvList));
  if (c.voiceLineId == DestId(3)) {
    EXPECT_EQ(m.voiceDestination, 3u);
    EXPECT_EQ(m.keyLineId, SourceId(3, 0));
    EXPECT_EQ(m.keyControl.dwControlID, uint32_t(kKeyFader));
    EXPECT_EQ(m.voiceControls[m.voiceMuteIndex].dwControlID, uint32_t(kVoiceMute));
    EXPECT_EQ(m.voiceControls[m.voiceSwitchIndex].dwControlID, uint32_t(kVoiceSwitch));
  }
  EXPECT_EQ(m.cdLineId, SourceId(0, 1));
  EXPECT_EQ(m.cdControls[0].dwControlID, uint32_t(kCdVolume));
  EXPECT_EQ(m.cdControls[1].dwControlID, uint32_t(kCdMute));
}

INSTANTIATE_TEST_SUITE_P(Topologies, Discovery, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiscoveryLife, ASecondCallMakesNoMixerCallAndAfterCloseItSearchesAgain) {
  std::vector<std::unique_ptr<MixerDriver>> drivers;
  drivers.push_back(std::make_unique<FakeMixerDriver>(CardShaped()));
  // Taken before the vector moves into the API. The cast holds because the only driver made here
  // is a fake.
  FakeMixerDriver* fake = static_cast<FakeMixerDriver*>(drivers[0].get());
  MixerApi api(std::move(drivers));
  MixerDevice mixer(&api);
  ASSERT_TRUE(mixer.DiscoverMixer());
  const int calls = api.Calls();
  EXPECT_TRUE(mixer.DiscoverMixer());
  EXPECT_EQ(api.Calls(), calls) << "no mixer call once discovered";

  mixer.CloseMixer();
  EXPECT_FALSE(mixer.map.opened);
  EXPECT_FALSE(fake->IsOpen());
  EXPECT_TRUE(mixer.DiscoverMixer());
  EXPECT_GT(api.Calls(), calls);
  // The count runs over both searches: one open before CloseMixer and one after it.
  EXPECT_EQ(fake->Opens(), 2);
  EXPECT_TRUE(fake->IsOpen());
}

TEST(DiscoveryLife, NoDeviceAndNoApiFindNothing) {
  MixerApi empty;
  MixerDevice a(&empty);
  EXPECT_FALSE(a.DiscoverMixer());
  EXPECT_EQ(empty.Calls(), 1) << "only the device count";
  MixerDevice b(nullptr);
  EXPECT_FALSE(b.DiscoverMixer());
  b.ApplyVoiceLine();  // without a device: no effect, no fault
  b.CloseMixer();
}

TEST(DiscoveryLife, ReadsTheEffectStatesAndPassesChangeMessagesToTheWindow) {
  FakeTopology t = CardShaped();
  // Two channels of three items each, with the third item set in both. The card shape maps that
  // item to effect 3, the environment expected below.
  t.values[kEnvList] = {0, 0, 1, 0, 0, 1};
  t.values[kVoiceSwitch] = {1};
  t.values[kKeyFader] = {0xC0C0};
  std::vector<std::unique_ptr<MixerDriver>> drivers;
  drivers.push_back(std::make_unique<FakeMixerDriver>(std::move(t)));
  MixerApi api(std::move(drivers));
  MixerDevice mixer(&api);
  std::vector<uint32_t> messages;
  ASSERT_TRUE(mixer.DiscoverMixer([&](uint32_t message, uint32_t) { messages.push_back(message); }));
  EXPECT_EQ(mixer.environment, 3);
  EXPECT_EQ(mixer.voiceSuppression, 1);
  EXPECT_EQ(mixer.keyShift, 2);
  mixer.ApplyVoiceLine();
  // Comparing the whole list also shows that discovery and its reads sent no message: the single
  // write by ApplyVoiceLine accounts for the only one.
  EXPECT_EQ(messages, std::vector<uint32_t>{MM_MIXM_CONTROL_CHANGE});
}

}  // namespace
}  // namespace quimbo
