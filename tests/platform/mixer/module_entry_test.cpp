// The card's mixer module and the engine module share one set of card controls: a write through
// the engine entry's driver is what the program-wide card follows, and the program's loader finds
// the mixer module already in the process.
#include <gtest/gtest.h>

#include "platform/media/engine_api.h"
#include "platform/mixer/card_mixer_driver.h"
#include "platform/mixer/card_mixer_entry.h"

namespace quimbo::mixer {
namespace {

TEST(MixerModules, TheEngineEntrysDriverDrivesTheProgramWideControls) {
  const CardMixerEntry* mixerModule = LoadedCardMixer();
  ASSERT_NE(mixerModule, nullptr) << "linked, so found without looking in the program's folder";
  const media::EngineEntry* engine = quimbo_engine_entry();
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(engine->createMixerDriver, nullptr);
  std::unique_ptr<MixerDriver> driver = engine->createMixerDriver();
  EXPECT_EQ(driver->Caps().cDestinations, 4u);
  ASSERT_TRUE(driver->Open({}));
  card::CardControls& shared = mixerModule->controls();
  EXPECT_EQ(&shared, &card::CardControls::Shared());
  const uint32_t fader = 0x9F9F;  // +1
  ASSERT_EQ(driver->SetValues({card_ids::kKey, 1, 0}, &fader), MMSYSERR_NOERROR);
  EXPECT_EQ(shared.keySemitones.load(), 1);
  uint32_t back = 0;
  auto other = mixerModule->createDriver();
  ASSERT_EQ(other->GetValues({card_ids::kKey, 1, 0}, &back), MMSYSERR_NOERROR);
  EXPECT_EQ(back, fader) << "the mixer module's own driver reads the same value";
  driver->Close();
}

}  // namespace
}  // namespace quimbo::mixer
