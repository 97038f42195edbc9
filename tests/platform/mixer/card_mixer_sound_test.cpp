// The card's effects on real sound: files played by the media engine through the card into SDL's
// disk driver, with the effects set through the card's mixer driver, measured on what was played.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "../media/engine_rig.h"
#include "platform/card/null_backend.h"
#include "platform/mixer/card_mixer_driver.h"

namespace quimbo::mixer {
namespace {

namespace tm = testmedia;
using namespace card_ids;
using media::test::DiskCard;
using media::test::EventLog;

void Set(MixerDriver& driver, uint32_t id, std::vector<uint32_t> values, uint32_t items = 0) {
  MIXERCONTROLDETAILS d{id, 1, items};
  values.resize(ValueCount(d), 0);
  ASSERT_EQ(driver.SetValues(d, values.data()), MMSYSERR_NOERROR);
}

struct Played {
  tm::Audio out;
  int rate = 0;
};

// Plays `in` (written as a float WAV at the card's rate) through a disk card whose controls
// `setup` sets through the card's driver; `during(driver, seconds)` is called as it plays.
Played Play(const tm::Audio& in, const std::function<void(MixerDriver&)>& setup,
            const std::function<void(MixerDriver&, double)>& during = {}) {
  tm::TempDir dir;
  DiskCard disk(dir);
  Played p;
  p.rate = disk.card->Rate();
  tm::Audio file = in;
  EXPECT_EQ(file.sampleRate, p.rate) << "the tests make their sound at the card's rate";
  const std::string path = dir.File("in.wav");
  tm::WriteAudio(path, file, tm::AudioFormat::kWavFloat);
  auto driver = MakeCardMixerDriver(disk.card->Controls());
  driver->Open({});
  setup(*driver);
  {
    EventLog log;
    media::MediaEngine engine(log.Poster(), disk.card);
    EXPECT_TRUE(engine.Open(path));
    if (during) {
      while (log.Ends() == 0) {
        during(*driver, engine.Position());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    EXPECT_TRUE(log.WaitForEnd(std::chrono::milliseconds(int(in.Seconds() * 1000) + 8000)));
  }
  p.out = disk.Finish();
  return p;
}

constexpr int kRate = 48000;
size_t Frames(double s) { return static_cast<size_t>(s * kRate); }

// Where the played sound starts: the first frame above the threshold.
size_t Onset(const tm::Audio& a) {
  const auto at = tm::FirstNonSilentFrame(a, 0.01f);
  EXPECT_GE(at, 0) << "nothing was played";
  return at < 0 ? 0 : size_t(at);
}

TEST(CardSound, VoiceSuppressionTakesTheCentreAndKeepsTheSidesAndTheBass) {
  // Three seconds: centred 1 kHz, 1 kHz on the left only, centred 80 Hz.
  const tm::Audio centred = tm::FadeEdges(tm::StereoSine(1000, 0.5, 1000, 0.5, 1.0, kRate), 0.02);
  const tm::Audio left = tm::FadeEdges(tm::StereoSine(1000, 0.5, 1000, 0.0, 1.0, kRate), 0.02);
  const tm::Audio bass = tm::FadeEdges(tm::StereoSine(80, 0.5, 80, 0.5, 1.0, kRate), 0.02);
  const tm::Audio in = tm::Concat(tm::Concat(left, centred), bass);
  const Played p = Play(in, [](MixerDriver& d) {
    Set(d, kVoicePath, {0});
    Set(d, kVoiceSuppression, {1});
  });
  const size_t start = Onset(p.out);  // the left-only tone is heard first
  const auto level = [&](const tm::Audio& a, size_t from, int ch) {
    return tm::LevelDb(a.Channel(ch), from + Frames(0.3), from + Frames(0.8));
  };
  const double ref = tm::LevelDb(left.Channel(0), Frames(0.3), Frames(0.8));
  EXPECT_NEAR(level(p.out, start, 0), ref, 1.0) << "a tone on the left only stays";
  EXPECT_LE(level(p.out, start + Frames(1), 0) - ref, -30.0) << "a centred 1 kHz tone goes";
  EXPECT_LE(level(p.out, start + Frames(1), 1) - ref, -30.0);
  EXPECT_NEAR(level(p.out, start + Frames(2), 0), ref, 3.0) << "a centred 80 Hz tone stays";
}

struct KeyCase {
  const char* name;
  uint32_t fader;
  double seconds;
  double expectHz;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
class CardKey : public testing::TestWithParam<KeyCase> {};

TEST_P(CardKey, ShiftsThePitchAndKeepsTheLength) {
  const KeyCase& c = GetParam();
  const tm::Audio in = tm::FadeEdges(tm::Sine(440, 0.5, c.seconds, kRate, 2), 0.005);
  const Played p = Play(in, [&](MixerDriver& d) {
    Set(d, kVoicePath, {0});
    Set(d, kKey, {c.fader});
  });
  const std::vector<float> l = p.out.Channel(0);
  const size_t start = Onset(p.out);
  std::vector<float> reversed(l.rbegin(), l.rend());
  const size_t end = l.size() - size_t(std::max<std::ptrdiff_t>(0, tm::FirstNonSilent(reversed, 0.01f)));
  EXPECT_NEAR(tm::EstimateFrequency(l, kRate, start + Frames(0.5), end - Frames(0.5)), c.expectHz, c.expectHz * 0.003);
  EXPECT_NEAR(double(end - start) / kRate, c.seconds, 0.02) << "the piece keeps its length";
}

INSTANTIATE_TEST_SUITE_P(Steps, CardKey,
                         testing::Values(KeyCase{"plus4_ten_seconds", 0xFFFF, 10.0, 554.37},
                                         KeyCase{"minus4", 0x0000, 2.0, 349.23}),
                         [](const auto& info) { return std::string(info.param.name); });

// RT60 of the tail after `from` (backward-integrated energy, -5 to -25 dB).
double Rt60(const std::vector<float>& x, size_t from) {
  std::vector<double> e(x.size() - from + 1, 0.0);
  for (size_t i = x.size(); i-- > from;) e[i - from] = e[i - from + 1] + double(x[i]) * x[i];
  size_t a = 0, b = 0;
  for (size_t i = 0; i < e.size() && !b; ++i) {
    const double db = 10 * std::log10(e[i] / e[0] + 1e-300);
    if (!a && db <= -5) a = i;
    if (db <= -25) b = i;
  }
  return a && b ? 3.0 * double(b - a) / kRate : 0.0;
}

TEST(CardSound, EachRoomLeavesATailPubShortestStadiumLongest) {
  tm::Audio in = tm::Silence(4.0, kRate, 2);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> noise(-0.4f, 0.4f);
  for (size_t i = 0; i < Frames(0.1); ++i) in.samples[2 * i] = in.samples[2 * i + 1] = noise(rng);
  double rt[4] = {};
  for (uint32_t item : {0u, 1u, 2u}) {
    const Played p = Play(in, [&](MixerDriver& d) {
      std::vector<uint32_t> items(3, 0);
      items[item] = 1;
      Set(d, kRoom, items, 3);
      Set(d, kBypass, {0});
    });
    const size_t start = Onset(p.out);
    rt[item + 1] = Rt60(p.out.Channel(0), start + Frames(0.1));
    std::printf("RT60 through the card, item %u: %.2f s\n", item, rt[item + 1]);
    EXPECT_GT(tm::LevelDb(p.out.Channel(0), start + Frames(0.2), start + Frames(0.3)), -50) << "a tail";
  }
  EXPECT_GT(rt[2], 0.2);
  EXPECT_LT(rt[2], rt[1]) << "pub shorter than hall";
  EXPECT_LT(rt[1], rt[3]) << "hall shorter than stadium";
}

TEST(CardSound, EffectsOffGiveBackTheInputExactly) {
  const tm::Audio in = tm::FadeEdges(tm::StereoSine(440, 0.5, 660, 0.3, 1.0, kRate), 0.01);
  const Played p = Play(in, [](MixerDriver& d) {
    Set(d, kVoicePath, {0});
    Set(d, kVoiceSuppression, {0});
    Set(d, kKey, {0x8080});
    Set(d, kRoom, {0, 0, 1}, 3);
    Set(d, kBypass, {1});
  });
  const auto m = tm::FindOffset(p.out.samples, in.samples, 0, 2 * kRate);
  ASSERT_GT(m.correlation, 0.999);
  ASSERT_EQ(m.offset % 2, 0);
  EXPECT_EQ(tm::MaxAbsDiff(p.out.samples, size_t(m.offset), in.samples, 0, in.samples.size()), 0.0);
}

TEST(CardSound, ControlChangesDuringPlayNeverStep) {
  const tm::Audio in = tm::FadeEdges(tm::Sine(440, 0.4, 4.0, kRate, 2), 0.01);
  int done = 0;
  const Played p = Play(
      in, [](MixerDriver& d) { Set(d, kVoicePath, {0}); },
      [&](MixerDriver& d, double at) {
        const double marks[] = {0.8, 1.6, 2.4, 3.2};
        if (done < 4 && at >= marks[done]) {
          switch (done++) {
            case 0: Set(d, kKey, {0xC0C0}); break;         // +2
            case 1: Set(d, kVoiceSuppression, {1}); break;  // a centred tone goes
            case 2: Set(d, kVoiceSuppression, {0}); break;
            case 3: Set(d, kKey, {0x8080}); break;          // back to 0
          }
        }
      });
  EXPECT_EQ(done, 4);
  const std::vector<float> l = p.out.Channel(0);
  const double own = tm::SineMaxStep(440 * std::pow(2.0, 2 / 12.0), 0.4, kRate);
  EXPECT_LE(tm::MaxJump(l).size, own * 1.1);
}

TEST(CardSound, TheCdFaderAndMuteScaleTheCdLineAndNotTheFiles) {
  tm::CapturingCard rig(tm::CapturingCard::NoLatency());
  card::NullBackend* null = rig.backend;
  card::SoundCard& card = *rig.card;
  auto driver = MakeCardMixerDriver(card.Controls());
  ASSERT_TRUE(driver->Open({}));
  card::WaveOutVoice* cd = card.AcquireVoice(card::Line::kCd);
  card::WaveOutVoice* file = card.AcquireVoice(card::Line::kWaveOut);
  ASSERT_TRUE(cd && file);
  cd->Begin(card::NewSegmentEpoch(), 0);
  file->Begin(card::NewSegmentEpoch(), 0);
  // Constant levels: what the output holds tells each line's gain apart.
  const std::vector<float> cdSound(2 * 1024, 0.5f), fileSound(2 * 1024, 0.25f);
  const auto keepFed = [&](int64_t untilCd) {
    while (cd->HeardFrames() < untilCd) {
      while (cd->Free() >= 1024) cd->Write(cdSound.data(), 1024);
      while (file->Free() >= 1024) file->Write(fileSound.data(), 1024);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  card.SetVoiceRunning(cd, true);
  card.SetVoiceRunning(file, true);
  keepFed(10000);
  Set(*driver, kCdVolume, {21 * 1500, 21 * 1500}, 0);  // the slider's -1500 through the CD line
  const int64_t turned = cd->HeardFrames();
  keepFed(turned + 20000);
  Set(*driver, kCdMute, {1});
  const int64_t muted = cd->HeardFrames();
  keepFed(muted + 20000);
  card.SetVoiceRunning(cd, false);
  card.SetVoiceRunning(file, false);
  const std::vector<float> out = null->Captured();
  ASSERT_GT(out.size(), size_t(2 * (muted + 16000)));
  const float g = CdGainOfFader(21 * 1500);
  EXPECT_NEAR(20 * std::log10(g), -15.6, 0.1);
  // Well after each change (the voices' positions lag what was rendered by a block or two).
  EXPECT_NEAR(out[2 * 4000], 0.25f + 0.5f, 1e-5) << "full level at first";
  EXPECT_NEAR(out[2 * (turned + 12000)], 0.25f + 0.5f * g, 1e-5) << "only the CD line is scaled";
  EXPECT_NEAR(out[2 * (muted + 12000) + 1], 0.25f, 1e-5) << "muted: the file's sound alone";
  card.ReleaseVoice(cd);
  card.ReleaseVoice(file);
}

// While a key shift is heard, the sound comes out later by the shift's delay, and the position a
// voice reports (frames heard) is that much less than what it has handed over.
TEST(CardSound, TheKeyShiftsDelayIsTakenOffThePositionHeard) {
  tm::CapturingCard rig(tm::CapturingCard::NoLatency());
  card::NullBackend* null = rig.backend;
  card::SoundCard& card = *rig.card;
  card.Controls().voicePathOpen = true;
  card.Controls().keySemitones = 4;
  card::WaveOutVoice* voice = card.AcquireVoice();
  ASSERT_NE(voice, nullptr);
  voice->Begin(card::NewSegmentEpoch(), 0);
  const std::vector<float> level(2 * 1024, 0.5f);  // a steady level keeps its value when shifted
  card.SetVoiceRunning(voice, true);
  while (voice->HeardFrames() < 30000) {
    while (voice->Free() >= 1024) voice->Write(level.data(), 1024);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  card.SetVoiceRunning(voice, false);
  const int64_t heard = voice->HeardFrames();
  // The card goes on rendering silence; wait until the shifted tail has come out.
  while (null->Captured().size() < size_t(2 * (heard + 4 * kRate / 10 + 20000))) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::vector<float> out = null->Captured();
  std::vector<float> left(out.size() / 2);
  for (size_t i = 0; i < left.size(); ++i) left[i] = out[2 * i];
  const auto onset = tm::FirstNonSilent(left, 0.25f);
  std::vector<float> reversed(left.rbegin(), left.rend());
  const int64_t end = int64_t(left.size()) - tm::FirstNonSilent(reversed, 0.25f);
  ASSERT_GT(onset, 0);
  const int64_t delay = onset;  // the shifted sound starts this late
  EXPECT_GT(delay, kRate / 20);
  // Everything handed over comes out, delay frames late: end - delay frames were consumed; of
  // them, at the stop, delay frames were still on their way to the listener.
  EXPECT_NEAR(double(heard), double(end - 2 * delay), 600.0);
  card.ReleaseVoice(voice);
}

}  // namespace
}  // namespace quimbo::mixer
