// The limiter at the end of the card's chain: within full scale it is the input bit for bit
// (later by its look-ahead); over it, no sample leaves above 1, whatever the effects add, and
// the gain moves so smoothly that a steady overloaded tone stays clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/card/card_effects.h"
#include "test_media.h"

namespace quimbo::card {
namespace {

using testmedia::Audio;
constexpr int kRate = 48000;
constexpr int kBlock = 512;

// Runs `audio` through a stage or a chain in the card's blocks.
template <typename Stage>
void InBlocks(Stage& stage, Audio& audio) {
  for (size_t at = 0; at < audio.Frames(); at += kBlock) {
    const int n = static_cast<int>(std::min<size_t>(kBlock, audio.Frames() - at));
    stage.Process(audio.samples.data() + at * 2, n);
  }
}

double PeakOf(const Audio& a) { return testmedia::Peak(a.samples); }

TEST(Limiter, WithinFullScaleItIsTheInputBitForBitOnlyLater) {
  LimiterStage limiter;
  limiter.Configure(kRate, 2);
  const int64_t late = limiter.LatencyFrames();
  EXPECT_GE(late, kRate / 1000) << "a look-ahead of at least a millisecond";
  EXPECT_LE(late, kRate / 200) << "and at most a few";
  // Full scale exactly, both signs, and everything between: nothing is over, nothing changes.
  Audio in = testmedia::StereoSine(997, 1.0, 3001, 0.7, 1.0, kRate);
  for (size_t f = 1000; f < in.Frames(); f += 1777) in.samples[2 * f] = (f / 1777) % 2 ? 1.0f : -1.0f;
  Audio out = in;
  InBlocks(limiter, out);
  ASSERT_EQ(out.samples.size(), in.samples.size());
  for (size_t i = 0; i < size_t(2 * late); ++i) ASSERT_EQ(out.samples[i], 0.0f) << i;
  EXPECT_TRUE(std::equal(in.samples.begin(), in.samples.end() - 2 * late, out.samples.begin() + 2 * late));
  EXPECT_EQ(limiter.Gain(), 1.0f);
}

TEST(Limiter, AfterAPeakTheGainReturnsToExactlyOne) {
  LimiterStage limiter;
  limiter.Configure(kRate, 2);
  Audio in = testmedia::Sine(440, 0.5, 2.0, kRate, 2);
  for (size_t f = 4800; f < 4800 + 480; ++f) in.samples[2 * f] *= 3.0f;  // 10 ms at 1.5
  Audio out = in;
  InBlocks(limiter, out);
  EXPECT_LE(PeakOf(out), 1.0);
  const int64_t late = limiter.LatencyFrames();
  // A second later the gain is back at 1: the input again, bit for bit.
  const size_t from = kRate + 4800;
  EXPECT_TRUE(std::equal(in.samples.begin() + 2 * from, in.samples.end() - 2 * late,
                         out.samples.begin() + 2 * (from + late)));
  // Turned down before the peak arrives, never by a step.
  const std::vector<float> left = out.Channel(0);
  EXPECT_LE(testmedia::MaxJump(left, 0, 4800 + late - 1).size, testmedia::SineMaxStep(440, 0.5, kRate) * 1.01);
}

TEST(Limiter, TheBlockSizeChangesNoSample) {
  // Quiet stretches pass the delay line alone; peaks (some across block edges) take the full
  // gain curve. However the frames are cut into blocks, every sample comes out the same.
  Audio in = testmedia::Sine(440, 0.6, 1.5, kRate, 2);
  for (const size_t start : {4000UL, 4090UL, 20000UL, 20600UL, 50000UL}) {
    for (size_t f = start; f < start + 300 && f < in.Frames(); ++f) in.samples[2 * f + 1] *= 2.5f;
  }
  std::vector<float> first;
  for (const int block : {1, 37, 512, 4096}) {
    SCOPED_TRACE(block);
    LimiterStage limiter;
    limiter.Configure(kRate, 2);
    Audio out = in;
    for (size_t at = 0; at < out.Frames(); at += block) {
      const int n = static_cast<int>(std::min<size_t>(block, out.Frames() - at));
      limiter.Process(out.samples.data() + at * 2, n);
    }
    EXPECT_LE(PeakOf(out), 1.0);
    if (first.empty()) first = out.samples;
    EXPECT_TRUE(std::equal(first.begin(), first.end(), out.samples.begin()));
  }
}

// ---- The ceiling over the effects --------------------------------------------------------------

struct CeilingCase {
  const char* name;
  bool voice;
  int key;
  int room;  // 0 none, else a Room
  bool overloads;  // without the limiter the case goes over full scale
};
void PrintTo(const CeilingCase& c, std::ostream* os) { *os << c.name; }
class LimiterCeiling : public testing::TestWithParam<CeilingCase> {};

TEST_P(LimiterCeiling, NoSampleLeavesTheChainAboveFullScale) {
  const CeilingCase& c = GetParam();
  // Two full-scale tones, one a side, as loud as a file holds.
  const Audio in = testmedia::FadeEdges(testmedia::StereoSine(440, 0.999, 587.33, 0.999, 4.0, kRate), 0.002);
  double peaks[2] = {};
  for (const bool limited : {false, true}) {
    CardEffects effects;
    DspChain chain;
    chain.Add(&effects.voice);
    chain.Add(&effects.key);
    chain.Add(&effects.environment);
    if (limited) chain.Add(&effects.limiter);
    chain.Configure(kRate, 2);
    effects.voice.SetEnabled(c.voice);
    effects.key.SetSemitones(c.key);
    effects.environment.SetBypass(c.room == 0);
    if (c.room) effects.environment.SetRoom(static_cast<Room>(c.room));
    chain.Flush();
    Audio out = in;
    InBlocks(chain, out);
    peaks[limited] = PeakOf(out);
  }
  std::printf("%s: peak %.3f without the limiter, %.6f with it\n", c.name, peaks[0], peaks[1]);
  if (c.overloads) {
    EXPECT_GT(peaks[0], 1.0) << "the case must go over to test the ceiling";
  }
  EXPECT_LE(peaks[1], 1.0);
  EXPECT_GT(peaks[1], 0.9) << "limited, not silenced";
}

INSTANTIATE_TEST_SUITE_P(
    Effects, LimiterCeiling,
    testing::Values(CeilingCase{"voice", true, 0, 0, true}, CeilingCase{"hall", false, 0, int(Room::kHall), true},
                    CeilingCase{"pub", false, 0, int(Room::kPub), true},
                    CeilingCase{"stadium", false, 0, int(Room::kStadium), true},
                    CeilingCase{"key_plus4", false, 4, 0, false}, CeilingCase{"key_minus4", false, -4, 0, false},
                    CeilingCase{"all", true, 4, int(Room::kStadium), true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Distortion ---------------------------------------------------------------------------------

// Everything but the tone at `hz` against the tone, in dB: a least-squares fit of the tone over a
// whole number of its periods, the rest being distortion and noise (THD+N).
double ThdPlusNoiseDb(const std::vector<float>& x, size_t from, size_t frames, double hz) {
  double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double w = 2 * std::numbers::pi * hz * double(from + i) / kRate;
    const double s = std::sin(w), co = std::cos(w), v = x[from + i];
    ss += s * s, sc += s * co, cc += co * co, xs += v * s, xc += v * co;
  }
  const double det = ss * cc - sc * sc;
  const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
  double tone = 0, rest = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double w = 2 * std::numbers::pi * hz * double(from + i) / kRate;
    const double fit = a * std::sin(w) + b * std::cos(w);
    tone += fit * fit;
    rest += (x[from + i] - fit) * (x[from + i] - fit);
  }
  return 10 * std::log10(rest / tone);
}

struct DistortionCase {
  double hz;
  double maxDb;
};
void PrintTo(const DistortionCase& c, std::ostream* os) { *os << c.hz << " Hz"; }
class LimiterDistortion : public testing::TestWithParam<DistortionCase> {};

TEST_P(LimiterDistortion, AnOverloadedToneStaysClean) {
  const DistortionCase& c = GetParam();
  // Opposite phases: voice suppression doubles the difference, twice over full scale.
  Audio in = testmedia::StereoSine(c.hz, 0.999, c.hz, 0.999, 3.0, kRate);
  for (size_t f = 0; f < in.Frames(); ++f) in.samples[2 * f + 1] = -in.samples[2 * f];
  CardEffects effects;
  DspChain chain;
  effects.Install(chain);
  chain.Configure(kRate, 2);
  effects.voice.SetEnabled(true);
  chain.Flush();
  InBlocks(chain, in);
  const std::vector<float> left = in.Channel(0);
  const size_t from = kRate, frames = static_cast<size_t>(std::lround(kRate / c.hz * std::floor(c.hz * 1.5)));
  const double db = ThdPlusNoiseDb(left, from, frames, c.hz);
  std::printf("%.0f Hz: THD+N %.1f dB at gain %.3f (peak %.6f)\n", c.hz, db, effects.limiter.Gain(),
              testmedia::Peak(left, from));
  EXPECT_LE(testmedia::Peak(left), 1.0);
  EXPECT_LT(effects.limiter.Gain(), 0.6) << "the tone must be limited to test it";
  EXPECT_LT(db, c.maxDb);
}

INSTANTIATE_TEST_SUITE_P(Tones, LimiterDistortion,
                         testing::Values(DistortionCase{1000, -100}, DistortionCase{200, -100}),
                         [](const auto& info) { return std::to_string(int(info.param.hz)) + "Hz"; });

}  // namespace
}  // namespace quimbo::card
