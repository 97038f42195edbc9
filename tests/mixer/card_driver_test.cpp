// Mixer discovery over the card's own driver, and what the found controls do to the card's
// controls.
#include <gtest/gtest.h>

#include <cmath>

#include "fake_topologies.h"
#include "mixer/mixer_map.h"
#include "platform/card/card_controls.h"
#include "platform/mixer/card_mixer_driver.h"

namespace quimbo {
namespace {

using namespace mixer;

// Sets up a MixerDevice over two drivers, with the unfit one first so that discovery has to pass
// over it to reach the card. Members are destroyed in reverse order: the mixer goes before the api
// it points to, and the api with its drivers before the controls they work on.
struct CardRig {
  CardRig() {
    std::vector<std::unique_ptr<MixerDriver>> drivers;
    FakeTopology small = testmixer::CardShaped();
    small.reportedDestinations = 2;  // not the shape: skipped
    drivers.push_back(std::make_unique<FakeMixerDriver>(small));
    drivers.push_back(MakeCardMixerDriver(controls));
    api = std::make_unique<MixerApi>(std::move(drivers));
    mixer.SetApi(api.get());
  }
  card::CardControls controls;
  std::unique_ptr<MixerApi> api;
  MixerDevice mixer;
};

TEST(CardDriver, DiscoveryFindsItAndReadsItsStartState) {
  CardRig rig;
  ASSERT_TRUE(rig.mixer.DiscoverMixer());
  const MixerMap& m = rig.mixer.map;
  EXPECT_EQ(m.envItemEffect, (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(m.envControls[m.envListIndex].dwControlType, MIXERCONTROL_CONTROLTYPE_MUX);
  EXPECT_EQ(m.envControls[m.envBypassIndex].dwControlType, MIXERCONTROL_CONTROLTYPE_MUTE);
  EXPECT_EQ(m.voiceControls[m.voiceMuteIndex].dwControlType, MIXERCONTROL_CONTROLTYPE_MUTE);
  EXPECT_EQ(m.voiceControls[m.voiceSwitchIndex].dwControlType, MIXERCONTROL_CONTROLTYPE_ONOFF);
  EXPECT_NE(m.keyLineId, kNoLine);
  EXPECT_EQ(m.keyControl.Bounds.dwMaximum, 0xFFFFu);
  EXPECT_NE(m.cdLineId, kNoLine);
  EXPECT_EQ(m.cdControls[0].dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
  EXPECT_EQ(m.cdControls[1].dwControlType, MIXERCONTROL_CONTROLTYPE_MUTE);
  EXPECT_EQ(rig.mixer.environment, 0) << "a fresh card's room is bypassed";
  EXPECT_EQ(rig.mixer.voiceSuppression, 0);
  EXPECT_EQ(rig.mixer.keyShift, 0);
}

TEST(CardDriver, TheFoundControlsDriveTheCard) {
  CardRig rig;
  ASSERT_TRUE(rig.mixer.DiscoverMixer());
  // Discovery alone must not open the voice path; that is left to ApplyVoiceLine.
  EXPECT_FALSE(rig.controls.voicePathOpen);
  rig.mixer.ApplyVoiceLine();
  EXPECT_TRUE(rig.controls.voicePathOpen);

  rig.mixer.voiceSuppression = 1;
  rig.mixer.ApplyVoiceSuppression();
  EXPECT_TRUE(rig.controls.voiceSuppression);

  for (int32_t k = -4; k <= 4; ++k) {
    rig.mixer.keyShift = k;
    rig.mixer.ApplyKeyShift();
    EXPECT_EQ(rig.controls.keySemitones, k);
    // 99 lies outside the -4 to 4 being tested, so the check below passes only if ReadKeyShift
    // really fetches the value from the card.
    rig.mixer.keyShift = 99;
    rig.mixer.ReadKeyShift();
    EXPECT_EQ(rig.mixer.keyShift, k);
  }

  // 0 comes last on purpose of the check on room: after 3, the room must be moved to 2, not merely
  // left where it was.
  for (int32_t e : {1, 2, 3, 0}) {
    rig.mixer.environment = e;
    rig.mixer.ApplyEnvironment();
    EXPECT_EQ(rig.controls.environmentBypass, e == 0);
    EXPECT_EQ(rig.controls.room, e == 0 ? 2 : e) << "normal parks on the pub item";
    // Again a value that no environment has, so that a read which changes nothing is noticed.
    rig.mixer.environment = -2;
    rig.mixer.ReadEnvironment();
    EXPECT_EQ(rig.mixer.environment, e);
  }

  // The volume is in hundredths of a decibel: -1500 is -15 dB, a gain of about 0.178. The
  // tolerance of 0.6 dB accepts roughly 0.166 to 0.191.
  rig.mixer.ApplyVolumeToCdLine(-1500);
  // The player's scale, give or take the 21-per-unit step of the fader value (31500 of 65535).
  EXPECT_NEAR(20 * std::log10(rig.controls.cdGainLeft.load()), -15.0, 0.6);
  EXPECT_EQ(rig.controls.cdGainLeft.load(), rig.controls.cdGainRight.load());
  rig.mixer.ApplyVolumeToCdLine(0);
  EXPECT_EQ(rig.controls.cdGainLeft.load(), 1.0f);
  rig.mixer.ApplyMuteToCdLine(true);
  EXPECT_TRUE(rig.controls.cdMute);
}

TEST(CardDriver, AChangeReachesEveryOpenDriverOnTheSameControlsAsAMessage) {
  card::CardControls controls;
  auto a = MakeCardMixerDriver(controls);
  auto b = MakeCardMixerDriver(controls);
  card::CardControls other;
  auto c = MakeCardMixerDriver(other);
  // The callbacks hold references to these vectors, which are destroyed before the drivers
  // declared above them. Closing b and c ends the callbacks while the vectors still exist.
  std::vector<uint32_t> seenB, seenC;
  ASSERT_TRUE(a->Open({}));
  ASSERT_TRUE(b->Open([&](uint32_t message, uint32_t id) {
    EXPECT_EQ(message, MM_MIXM_CONTROL_CHANGE);
    seenB.push_back(id);
  }));
  ASSERT_TRUE(c->Open([&](uint32_t, uint32_t id) { seenC.push_back(id); }));
  const uint32_t on = 1;
  ASSERT_EQ(a->SetValues({card_ids::kVoiceSuppression, 1, 0}, &on), MMSYSERR_NOERROR);
  // Checked straight after SetValues with no waiting, so the message has to arrive before that
  // call returns. Driver c, on other controls, must hear nothing.
  EXPECT_EQ(seenB, std::vector<uint32_t>{card_ids::kVoiceSuppression});
  EXPECT_TRUE(seenC.empty());
  b->Close();
  ASSERT_EQ(a->SetValues({card_ids::kBypass, 1, 0}, &on), MMSYSERR_NOERROR);
  EXPECT_EQ(seenB.size(), 1u) << "a closed driver hears nothing";
  c->Close();
}

}  // namespace
}  // namespace quimbo
