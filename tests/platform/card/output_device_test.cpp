// The chosen output device on SDL's disk and dummy drivers: a choice made while the card plays moves it to
// a fresh open at once; a named device that is not there plays on the default, said once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/base/log.h"
#include "platform/card/sdl_backend.h"
#include "platform/card/sound_card.h"
#include "test_media.h"

namespace quimbo::card {
namespace {

using namespace std::chrono_literals;
namespace tm = testmedia;

class OutputDevice : public ::testing::Test {
 protected:
  void SetUp() override { SetOutputDeviceName(""); }
  void TearDown() override { SetOutputDeviceName(""); }
  // Keeps the voice fed until `until` holds (a bound, not a timing assertion).
  template <typename Pred>
  bool Feed(WaveOutVoice* voice, Pred until) {
    std::vector<float> block(2 * 1024, 0.2f);
    return tm::WaitUntil([&] {
      while (voice->Free() >= 1024) voice->Write(block.data(), 1024);
      return until();
    });
  }

  tm::TempDir dir;
  tm::DiskAudioOutput out{dir.File("out.raw")};
};

TEST_F(OutputDevice, AChoiceWhilePlayingReopensOnTheChosenDevice) {
  const std::vector<std::string> names = OutputDeviceNames();
  ASSERT_FALSE(names.empty()) << "the disk driver names its one device";
  SoundCard card(std::make_unique<SdlBackend>(), CardOptions{});
  WaveOutVoice* v = card.AcquireVoice();
  v->Begin(NewSegmentEpoch(), 0);
  card.SetVoiceRunning(v, true);
  ASSERT_TRUE(Feed(v, [&] { return card.DeviceOpens() == 1 && card.CurrentMode() == SoundCard::Mode::kDevice; }));
  SetOutputDeviceName(names.front());
  EXPECT_TRUE(Feed(v, [&] { return card.DeviceOpens() == 2 && card.CurrentMode() == SoundCard::Mode::kDevice; }));
  const int64_t heard = v->HeardFrames();
  EXPECT_TRUE(Feed(v, [&] { return v->HeardFrames() > heard + 4096; })) << "sound goes on after the move";
  card.ReleaseVoice(v);
}

// The dummy driver has only its default device (the disk driver takes any name as a file).
TEST(OutputDeviceMissing, PlaysOnTheDefaultAndSaysSoOnce) {
  tm::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  SetOutputDeviceName("No such card");
  std::vector<std::string> said;
  log::SetSink([&](log::Level level, std::string_view module, std::string_view message) {
    if (level == log::Level::kWarning && module == "card") said.emplace_back(message);
  });
  {
    SdlBackend backend;
    struct Silence : AudioSink {
      void Render(float* out, int frames, int64_t) noexcept override { std::fill(out, out + 2 * frames, 0.0f); }
      bool HasAudioReady() const noexcept override { return true; }
    } sink;
    ASSERT_TRUE(backend.Open(sink, 48000)) << "the default device serves";
    EXPECT_FALSE(backend.Rechosen());
    backend.Close();
    ASSERT_TRUE(backend.Open(sink, 48000));
    backend.Close();
  }
  SetOutputDeviceName("");
  log::SetSink({});
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("\"No such card\" is not there"), std::string::npos) << said[0];
}

}  // namespace
}  // namespace quimbo::card
