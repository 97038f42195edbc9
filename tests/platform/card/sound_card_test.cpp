// The card over the null device: mixing, the card's own clock when there is no device, a device
// lost and found again, a slow device.
#include "platform/card/sound_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "../../fixtures/null_card.h"
#include "platform/card/null_backend.h"
#include "test_media.h"

namespace quimbo::card {
namespace {

using namespace std::chrono_literals;

using Rig = testmedia::CapturingCard;

// Keeps `voice` topped up with a constant signal until `until` returns true or time runs out.
template <typename Pred>
bool Feed(WaveOutVoice* voice, float value, Pred until, std::chrono::milliseconds limit = 5000ms) {
  std::vector<float> block(2 * 1024, value);
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (until()) return true;
    while (voice->Free() >= 1024) voice->Write(block.data(), 1024);
    std::this_thread::sleep_for(2ms);
  }
  return until();
}

TEST(SoundCard, OpensTheDeviceOnlyWhenAVoiceStartsAndMixesVoices) {
  NullBackend::Config c;
  c.latencyFrames = 0;
  Rig rig(c);
  WaveOutVoice* a = rig.card->AcquireVoice();
  WaveOutVoice* b = rig.card->AcquireVoice();
  ASSERT_TRUE(a && b && a != b);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(rig.backend->Opens(), 0) << "no device before the first play";

  a->Begin(NewSegmentEpoch(), 0);
  b->Begin(NewSegmentEpoch(), 0);
  b->SetGain(0.5f);
  std::vector<float> pa(2 * 8192, 0.25f), pb(2 * 8192, 0.5f);
  a->Write(pa.data(), 8192);
  b->Write(pb.data(), 8192);
  rig.card->SetVoiceRunning(a, true);
  rig.card->SetVoiceRunning(b, true);
  ASSERT_TRUE(Feed(a, 0.25f, [&] { return a->HeardFrames() > 20000; }));
  EXPECT_EQ(rig.backend->Opens(), 1);
  EXPECT_EQ(rig.card->CurrentMode(), SoundCard::Mode::kDevice);
  const std::vector<float> out = rig.backend->Captured();
  // While both voices have sound: 0.25 + 0.5 * 0.5.
  ASSERT_GT(out.size(), 2u * 16000);
  EXPECT_NEAR(out[2 * 4000], 0.5f, 1e-6);
  EXPECT_NEAR(out[2 * 4000 + 1], 0.5f, 1e-6);
  rig.card->ReleaseVoice(a);
  rig.card->ReleaseVoice(b);
}

// The card keeps time without a device, after losing one, and with a slow one.
struct ClockCase {
  const char* name;
  bool available;
  bool loseWhilePlaying;
  double speed;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class SoundCardClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(SoundCardClock, PositionAdvancesAtRealTimeAndEndArrives) {
  const ClockCase& k = GetParam();
  NullBackend::Config c;
  c.available = k.available;
  c.speed = k.speed;
  c.latencyFrames = 512;
  CardOptions o;
  o.retryInterval = 100ms;
  Rig rig(c, o);
  WaveOutVoice* v = rig.card->AcquireVoice();
  const uint64_t epoch = NewSegmentEpoch();
  v->Begin(epoch, 0);
  const int rate = rig.card->Rate();
  const int total = rate * 6 / 10;  // 0.6 s
  std::vector<float> data(2 * static_cast<size_t>(total), 0.1f);
  ASSERT_EQ(v->Write(data.data(), total), total);  // fits the ring: no refilling needed
  v->EndOfData();
  const auto t0 = std::chrono::steady_clock::now();
  rig.card->SetVoiceRunning(v, true);
  bool lost = false;
  while (v->DrainedEpoch() != epoch && std::chrono::steady_clock::now() - t0 < 5s) {
    if (k.loseWhilePlaying && !lost && v->HeardFrames() > rate / 5) {
      rig.backend->SetLost(true);
      lost = true;
    }
    std::this_thread::sleep_for(1ms);
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const int64_t rendered = rig.backend->FramesRendered();
  ASSERT_EQ(v->DrainedEpoch(), epoch) << "the stream must end";
  EXPECT_EQ(v->HeardFrames(), total);
  // Never faster than real time.
  EXPECT_GE(elapsed, 0.55);
  if (k.available && !k.loseWhilePlaying) {
    // The end comes once the device has played the sound and its latency, a slow device
    // included: a block or two of polling more, never more rendering than that.
    // (The backend counts a block once it has rendered it, after the drain it holds.)
    EXPECT_GE(rendered + c.blockFrames, total + c.latencyFrames);
    EXPECT_LE(rendered, total + c.latencyFrames + 3 * c.blockFrames);
  }
  if (!k.available) {
    EXPECT_EQ(rig.backend->Opens(), 0);
    EXPECT_EQ(rig.card->CurrentMode(), SoundCard::Mode::kOwnClock);
  }
  rig.card->ReleaseVoice(v);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundCardClock,
                         ::testing::Values(ClockCase{"device", true, false, 1.0},
                                           ClockCase{"no_device", false, false, 1.0},
                                           ClockCase{"lost_while_playing", true, true, 1.0},
                                           ClockCase{"slow_device", true, false, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoundCard, GoesBackToADeviceThatReturns) {
  NullBackend::Config c;
  CardOptions o;
  o.retryInterval = 50ms;
  Rig rig(c, o);
  WaveOutVoice* v = rig.card->AcquireVoice();
  v->Begin(NewSegmentEpoch(), 0);
  rig.card->SetVoiceRunning(v, true);
  ASSERT_TRUE(Feed(v, 0.3f, [&] { return rig.backend->FramesRendered() > 4096; }));
  rig.backend->SetLost(true);
  rig.backend->SetAvailable(false);
  ASSERT_TRUE(Feed(v, 0.3f, [&] { return rig.card->CurrentMode() == SoundCard::Mode::kOwnClock; }));
  // Time goes on without the device.
  const int64_t before = v->HeardFrames();
  ASSERT_TRUE(Feed(v, 0.3f, [&] { return v->HeardFrames() > before + rig.card->Rate() / 10; }));
  const size_t capturedWhileLost = rig.backend->Captured().size();
  rig.backend->SetAvailable(true);
  ASSERT_TRUE(Feed(v, 0.3f, [&] { return rig.backend->Opens() == 2; }));
  ASSERT_TRUE(Feed(v, 0.3f, [&] { return rig.backend->Captured().size() > capturedWhileLost + 2 * 8192; }));
  const std::vector<float> out = rig.backend->Captured();
  EXPECT_NEAR(out.back(), 0.3f, 1e-6) << "sound resumes on the returned device";
  rig.card->ReleaseVoice(v);
}

TEST(SoundCard, HandsOutEachVoiceOnce) {
  Rig rig(NullBackend::Config{});
  std::vector<WaveOutVoice*> got;
  while (WaveOutVoice* v = rig.card->AcquireVoice()) got.push_back(v);
  EXPECT_EQ(got.size(), size_t(SoundCard::kVoices));
  rig.card->ReleaseVoice(got[1]);
  EXPECT_EQ(rig.card->AcquireVoice(), got[1]);
}


// When nothing sounds the card lets its device (or its own clock) go, and takes it again as
// soon as a voice has sound, the first block heard.
struct IdleCase {
  const char* name;
  bool available;
  bool stopAtEnd;  // the player stops its voice at the end; else it stays running, starved
};
void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }
class SoundCardIdle : public ::testing::TestWithParam<IdleCase> {};

template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST_P(SoundCardIdle, StopsRenderingWhenNothingSoundsAndComesBackAtOnce) {
  const IdleCase& k = GetParam();
  NullBackend::Config c;
  c.available = k.available;
  CardOptions o;
  o.idleClose = 200ms;
  Rig rig(c, o);
  WaveOutVoice* v = rig.card->AcquireVoice();
  auto play = [&](float value, bool start) {
    const uint64_t epoch = NewSegmentEpoch();
    v->Begin(epoch, 0);
    std::vector<float> data(2 * 4800, value);
    EXPECT_EQ(v->Write(data.data(), 4800), 4800);
    v->EndOfData();
    if (start) rig.card->SetVoiceRunning(v, true);
    EXPECT_TRUE(WaitFor([&] { return v->DrainedEpoch() == epoch; })) << "the sound must end";
  };
  play(0.25f, true);
  if (k.stopAtEnd) v->SetRunning(false);
  ASSERT_TRUE(WaitFor([&] { return rig.card->CurrentMode() == SoundCard::Mode::kIdle; }))
      << "still rendering after the idle time";
  const int64_t rendered = rig.backend->FramesRendered();
  const int64_t heard = v->HeardFrames();
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(rig.backend->FramesRendered(), rendered) << "frames rendered while idle";
  EXPECT_EQ(v->HeardFrames(), heard);
  EXPECT_EQ(rig.card->CurrentMode(), SoundCard::Mode::kIdle);

  const size_t before = rig.backend->Captured().size();
  play(0.5f, k.stopAtEnd);  // a starved voice still runs: its new sound is enough
  EXPECT_EQ(v->HeardFrames(), 4800);
  if (k.available) {
    // Opened again (a stalled machine may idle it once more in between).
    EXPECT_GE(rig.backend->Opens(), 2);
    const std::vector<float> out = rig.backend->Captured();
    ASSERT_GT(out.size(), before);
    // After the limiter's look-ahead, which starts afresh with the device.
    const size_t first = before + 2 * static_cast<size_t>(rig.card->Dsp().LatencyFrames());
    ASSERT_GT(out.size(), first);
    EXPECT_EQ(out[first], 0.5f) << "the first block of the reopened device is sound";
  } else {
    EXPECT_EQ(rig.backend->Opens(), 0);
  }
  rig.card->ReleaseVoice(v);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundCardIdle,
                         ::testing::Values(IdleCase{"stopped", true, true}, IdleCase{"starved", true, false},
                                           IdleCase{"no_device_stopped", false, true},
                                           IdleCase{"no_device_starved", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });


// Wave out and CD are mixed on lines of their own: each line's gain and mute scale only its own
// sound, and a change is ramped, never a step.
TEST(SoundCard, EachLineHasItsOwnGainAndMuteAndChangesWithoutAStep) {
  NullBackend::Config c;
  c.latencyFrames = 0;
  Rig rig(c);
  WaveOutVoice* media = rig.card->AcquireVoice(Line::kWaveOut);
  WaveOutVoice* cd = rig.card->AcquireVoice(Line::kCd);
  ASSERT_TRUE(media && cd);
  EXPECT_EQ(rig.card->AcquireVoice(Line::kWaveIn), nullptr) << "capture plays no voice";
  rig.card->LineControl(Line::kCd).Set(0.5f, 0.25f);
  rig.card->LineControl(Line::kWaveOut).mute.store(true);
  for (WaveOutVoice* v : {media, cd}) v->Begin(NewSegmentEpoch(), 0);
  // Together within full scale, where the card's limiter leaves them alone.
  std::vector<float> pm(2 * 8192, 0.3f), pc(2 * 8192, 0.6f);
  media->Write(pm.data(), 8192);
  cd->Write(pc.data(), 8192);
  rig.card->SetVoiceRunning(media, true);
  rig.card->SetVoiceRunning(cd, true);
  ASSERT_TRUE(Feed(cd, 0.6f, [&] { return cd->HeardFrames() > 12000; }));
  // Unmute the media line and raise the CD line while both play.
  const size_t changedAt = rig.backend->Captured().size() / 2;
  rig.card->LineControl(Line::kWaveOut).mute.store(false);
  rig.card->LineControl(Line::kCd).Set(1.0f, 1.0f);
  const int64_t mark = cd->HeardFrames();
  ASSERT_TRUE(Feed(cd, 0.6f, [&] {
    while (media->Free() >= 1024) media->Write(pm.data(), 1024);
    return cd->HeardFrames() > mark + 8192;
  }));
  const std::vector<float> out = rig.backend->Captured();
  EXPECT_NEAR(out[2 * 4000], 0.6f * 0.5f, 1e-6) << "the CD line at its own gain, the media line muted";
  EXPECT_NEAR(out[2 * 4000 + 1], 0.6f * 0.25f, 1e-6);
  EXPECT_NEAR(out[out.size() - 2], 0.6f + 0.3f, 1e-5) << "both lines at full gain";
  EXPECT_NEAR(out[out.size() - 1], 0.6f + 0.3f, 1e-5);
  // No step larger than a ramp over one block makes.
  float step = 0;
  for (size_t i = changedAt > 0 ? changedAt - 1 : 0; i + 1 < out.size() / 2; ++i) {
    step = std::max(step, std::fabs(out[2 * (i + 1)] - out[2 * i]));
  }
  EXPECT_LT(step, 1.1f / c.blockFrames);
  rig.card->ReleaseVoice(media);
  rig.card->ReleaseVoice(cd);
}


// After the mix of wave out and CD and after the effects, nothing leaves the card above full
// scale: two full-scale lines with voice suppression and the stadium on.
TEST(SoundCard, NoSampleLeavesAboveFullScaleWhateverTheLinesAndEffectsAddUpTo) {
  CardControls controls;
  controls.voicePathOpen = true;
  controls.voiceSuppression = true;
  controls.environmentBypass = false;
  controls.room = 3;
  CardOptions o;
  o.controls = &controls;
  Rig rig(NullBackend::Config{}, o);
  WaveOutVoice* media = rig.card->AcquireVoice(Line::kWaveOut);
  WaveOutVoice* cd = rig.card->AcquireVoice(Line::kCd);
  ASSERT_TRUE(media && cd);
  int64_t next = 0;
  const auto tone = [&](WaveOutVoice* v, int64_t& at) {
    std::vector<float> block(2 * 512);
    while (v->Free() >= 512) {
      for (int i = 0; i < 512; ++i, ++at) {
        const double t = 2 * std::numbers::pi * double(at) / 48000;
        block[2 * i] = static_cast<float>(0.999 * std::sin(440 * t));
        block[2 * i + 1] = static_cast<float>(0.999 * std::sin(587.33 * t));
      }
      v->Write(block.data(), 512);
    }
  };
  int64_t cdAt = 0;
  for (WaveOutVoice* v : {media, cd}) v->Begin(NewSegmentEpoch(), 0);
  tone(media, next);
  tone(cd, cdAt);
  rig.card->SetVoiceRunning(media, true);
  rig.card->SetVoiceRunning(cd, true);
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (media->HeardFrames() < 48000 && std::chrono::steady_clock::now() < end) {
    tone(media, next);
    tone(cd, cdAt);
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_GE(media->HeardFrames(), 48000);
  const std::vector<float> out = rig.backend->Captured();
  float peak = 0;
  for (float x : out) peak = std::max(peak, std::fabs(x));
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.9f) << "limited, not silenced";
  rig.card->ReleaseVoice(media);
  rig.card->ReleaseVoice(cd);
}

// With every effect off the card's output is the voice's sound bit for bit, only later by the
// limiter's look-ahead; the key stage is readied only when the key first moves, mid-play here,
// and the shift is then heard without a step.
TEST(SoundCard, EffectsOffPassTheSoundBitForBitAndAKeyFirstMovedMidPlayIsHeard) {
  CardControls controls;
  controls.voicePathOpen = true;
  CardOptions o;
  o.controls = &controls;
  Rig rig(Rig::NoLatency(), o);
  WaveOutVoice* voice = rig.card->AcquireVoice();
  ASSERT_NE(voice, nullptr);
  // A tone that starts at its crest, so the first sample heard marks where the sound begins.
  std::vector<float> in;
  const auto topUp = [&] {
    std::vector<float> block(2 * 1024);
    while (voice->Free() >= 1024) {
      for (int i = 0; i < 1024; ++i) {
        const size_t at = in.size() / 2 + i;
        block[2 * i] = block[2 * i + 1] =
            static_cast<float>(0.5 * std::cos(2 * std::numbers::pi * 440 * double(at) / 48000));
      }
      in.insert(in.end(), block.begin(), block.end());
      voice->Write(block.data(), 1024);
    }
  };
  voice->Begin(NewSegmentEpoch(), 0);
  topUp();
  rig.card->SetVoiceRunning(voice, true);
  const int64_t resting = rig.card->Dsp().LatencyFrames();  // the limiter's alone
  const auto playUntil = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + 30s;  // only against a hang
    while (!done() && std::chrono::steady_clock::now() < end) {
      topUp();
      std::this_thread::sleep_for(2ms);
    }
    return done();
  };
  ASSERT_TRUE(playUntil([&] { return voice->HeardFrames() >= 24000; }));
  const int64_t moved = voice->HeardFrames();
  controls.keySemitones = 4;
  ASSERT_TRUE(playUntil([&] { return rig.card->Dsp().LatencyFrames() > resting; })) << "the shift was never heard";
  const int64_t shifted = voice->HeardFrames();
  ASSERT_TRUE(playUntil([&] { return voice->HeardFrames() >= shifted + 48000; }));
  const std::vector<float> out = rig.backend->Captured();
  rig.card->ReleaseVoice(voice);

  std::vector<float> left(out.size() / 2);
  for (size_t i = 0; i < left.size(); ++i) left[i] = out[2 * i];
  const std::ptrdiff_t start = testmedia::FirstNonSilent(left, 0.0f);
  ASSERT_EQ(start, resting) << "the sound starts after the look-ahead, at once";
  ASSERT_GE(out.size(), 2 * size_t(start + moved));
  EXPECT_TRUE(std::equal(in.begin(), in.begin() + 2 * moved, out.begin() + 2 * start))
      << "before the key moved, every sample as written";
  EXPECT_NEAR(testmedia::EstimateFrequency(left, 48000, left.size() - 24000), 554.37, 554.37 * 0.003);
  EXPECT_LE(testmedia::MaxJump(left, size_t(start)).size, testmedia::SineMaxStep(554.37, 0.5, 48000) * 1.1);
}

}  // namespace
}  // namespace quimbo::card
