// How clean the key shift is: tones and a chord shifted four semitones each way, their spectrum
// read in a 1 s Hann window well after the start. What lies more than 15 Hz away from the shifted
// partials is what the shift added; every bound is at or below what sox's pitch effect reaches on
// the same input (bench/run effects measures both side by side).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "platform/card/dsp_key.h"
#include "platform/card/dsp_stretch.h"
#include "test_media.h"

namespace quimbo::card {
namespace {

constexpr int kRate = 48000;

struct CleanCase {
  const char* name;
  std::vector<double> partials;
  int rate;
  int channels;
  int steps;
  double maxAwayDb;
  double maxCents;
};
void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.name; }
class KeyShiftCleanliness : public testing::TestWithParam<CleanCase> {};

TEST_P(KeyShiftCleanliness, AddsLittleBesideTheShiftedPartialsAndHitsTheirPitch) {
  const CleanCase& c = GetParam();
  testmedia::Audio in = testmedia::Silence(4.0, c.rate, c.channels);
  const double amplitude = c.partials.size() > 1 ? 0.25 : 0.5;
  for (size_t i = 0; i < in.Frames(); ++i) {
    double v = 0;
    for (double f : c.partials) v += amplitude * std::sin(2 * std::numbers::pi * f * double(i) / c.rate);
    for (int ch = 0; ch < c.channels; ++ch) in.samples[i * size_t(c.channels) + size_t(ch)] = static_cast<float>(v);
  }
  KeyStage stage;
  stage.Configure(c.rate, c.channels);
  stage.SetSemitones(c.steps);
  stage.Flush();
  for (size_t at = 0; at < in.Frames(); at += 512) {
    stage.Process(in.samples.data() + size_t(c.channels) * at, static_cast<int>(std::min<size_t>(512, in.Frames() - at)));
  }
  std::vector<double> shifted = c.partials;
  for (double& f : shifted) f *= std::pow(2.0, c.steps / 12.0);
  for (int ch = 0; ch < c.channels; ++ch) {
    const testmedia::PartialsReading s =
        testmedia::ReadPartials(in.Channel(ch), size_t(2 * c.rate) + size_t(stage.LatencyFrames()), c.rate, shifted);
    std::printf("%s channel %d: %.1f dB away from the partials, worst partial %.2f cents off\n", c.name, ch, s.awayDb,
                s.worstCents);
    EXPECT_LT(s.awayDb, c.maxAwayDb) << "channel " << ch;
    EXPECT_LT(s.worstCents, c.maxCents) << "channel " << ch;
  }
}

// Tones whose period is not a whole number of frames (all but 1 kHz at 48 kHz; at 44.1 kHz even
// 1 kHz) are where splicing at whole frames fails; sox's pitch effect leaves 110 Hz and 440 Hz at
// -57 to -67 dB, the reading's own floor is -77.5 dB. A chord's partials cannot all be lined up at a splice: sox leaves -31 dB
// (key -4) and -26 dB (+4), and each partial comes out a few cents off, with every stretch.
const std::vector<double> kChord{440.0, 554.365, 659.255};
INSTANTIATE_TEST_SUITE_P(
    Steps, KeyShiftCleanliness,
    testing::Values(CleanCase{"tone110_minus4", {110.0}, 48000, 2, -4, -75.0, 0.1},
                    CleanCase{"tone110_plus4", {110.0}, 48000, 2, 4, -75.0, 0.1},
                    CleanCase{"tone440_minus4", {440.0}, 48000, 2, -4, -75.0, 0.1},
                    CleanCase{"tone440_plus4", {440.0}, 48000, 2, 4, -75.0, 0.1},
                    CleanCase{"tone1000_minus4", {1000.0}, 48000, 2, -4, -75.0, 0.1},
                    CleanCase{"tone1000_plus4", {1000.0}, 48000, 2, 4, -75.0, 0.1},
                    CleanCase{"tone1100_minus4", {1100.0}, 48000, 2, -4, -75.0, 0.1},
                    CleanCase{"tone1100_plus4_mono", {1100.0}, 48000, 1, 4, -75.0, 0.1},
                    CleanCase{"tone3300_minus4_mono", {3300.0}, 48000, 1, -4, -75.0, 0.1},
                    CleanCase{"tone3300_plus4", {3300.0}, 48000, 2, 4, -75.0, 0.1},
                    CleanCase{"tone1000_minus4_44k", {1000.0}, 44100, 2, -4, -75.0, 0.1},
                    CleanCase{"tone3300_plus4_44k", {3300.0}, 44100, 2, 4, -75.0, 0.1},
                    CleanCase{"chord_minus4", kChord, 48000, 2, -4, -45.0, 3.0},
                    CleanCase{"chord_plus4", kChord, 48000, 2, 4, -45.0, 3.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs `in` through a stage at `steps` in 512-frame blocks, in place.
testmedia::Audio Shifted(testmedia::Audio in, int steps, KeyStage& stage) {
  stage.Configure(in.sampleRate, in.channels);
  stage.SetSemitones(steps);
  stage.Flush();
  for (size_t at = 0; at < in.Frames(); at += 512) {
    stage.Process(in.samples.data() + size_t(in.channels) * at, static_cast<int>(std::min<size_t>(512, in.Frames() - at)));
  }
  return in;
}

struct StereoCase {
  int steps;
  size_t late;       // the right channel behind the left, frames
  size_t heardLate;  // the same after the shift: the resampling scales it by 2^(-steps/12)
};
void PrintTo(const StereoCase& c, std::ostream* os) { *os << c.steps; }
class KeyShiftStereo : public testing::TestWithParam<StereoCase> {};

// The right channel is the left one a millisecond late. Both are spliced at the same points, so
// the shifted right channel is the shifted left one late by the same (scaled) time; splicing each
// channel where it matches best by itself would pick different points for noise.
TEST_P(KeyShiftStereo, SplicesBothChannelsTogether) {
  const StereoCase& c = GetParam();
  testmedia::Audio in = testmedia::Silence(3.0, kRate, 2);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
  std::vector<float> left(in.Frames() + c.late);
  for (float& v : left) v = noise(rng);
  for (size_t i = 0; i < in.Frames(); ++i) {
    in.samples[2 * i] = left[i + c.late];
    in.samples[2 * i + 1] = left[i];
  }
  KeyStage stage;
  const testmedia::Audio out = Shifted(in, c.steps, stage);
  const size_t from = size_t(kRate / 2) + size_t(stage.LatencyFrames());
  const double r = testmedia::Correlation(out.Channel(0), from, out.Channel(1), from + c.heardLate, size_t(2 * kRate));
  std::printf("key %+d: right against left %zu frames earlier: correlation %.5f\n", c.steps, c.heardLate, r);
  EXPECT_GT(r, 0.99);
}

INSTANTIATE_TEST_SUITE_P(Steps, KeyShiftStereo, testing::Values(StereoCase{-4, 50, 63}, StereoCase{4, 63, 50}),
                         [](const auto& info) { return std::string(info.param.steps < 0 ? "minus4" : "plus4"); });

// Minutes of a tone through the stage: the stage plays silence while the stretch is short of
// sound and drops sound it has no room for, so an output count that drifted from the input's
// would leave a hole or a jump in the tone.
TEST(KeyShiftLength, LeavesNoHoleOrJumpOverMinutes) {
  constexpr int kLowRate = 8000;  // the stage's timing is in milliseconds; a low rate keeps this fast
  for (const int steps : {-4, 4}) {
    const testmedia::Audio in = testmedia::Sine(220, 0.5, 180, kLowRate, 1);
    KeyStage stage;
    const std::vector<float> x = Shifted(in, steps, stage).Channel(0);
    const double hz = 220 * std::pow(2.0, steps / 12.0);
    const size_t from = size_t(stage.LatencyFrames()) + kLowRate / 10;
    const testmedia::Jump jump = testmedia::MaxJump(x, from);
    EXPECT_LE(jump.size, testmedia::SineMaxStep(hz, 0.5, kLowRate) * 1.05) << steps << ": at " << double(jump.index) / kLowRate << " s";
    const size_t window = kLowRate / 100;
    for (size_t at = from; at + window < x.size(); at += window) {
      const float peak = std::fabs(*std::max_element(x.begin() + std::ptrdiff_t(at), x.begin() + std::ptrdiff_t(at + window),
                                                     [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
      ASSERT_GT(peak, 0.3f) << steps << ": a hole at " << double(at) / kLowRate << " s";
    }
  }
}

// A steady level that stops: its end comes out the stage's delay late (the delay the card takes off
// the position heard), to within 12 ms, wherever the stop falls against the splices (the two
// segments heard at any moment read a little before and a little after it).
TEST(KeyShiftTiming, AnEndComesOutTheDelayLateWhereverItFalls) {
  for (const int steps : {-4, 4}) {
    KeyStage stage;
    stage.Configure(kRate, 2);
    stage.SetSemitones(steps);
    int64_t early = 0, late = 0;
    for (int stop = 20000; stop < 25000; stop += 701) {
      std::vector<float> x(size_t(2 * (stop + kRate / 2)), 0.0f);
      std::fill(x.begin(), x.begin() + 2 * stop, 0.5f);
      stage.Flush();
      for (size_t at = 0; at < x.size() / 2; at += 512) {
        stage.Process(x.data() + 2 * at, static_cast<int>(std::min<size_t>(512, x.size() / 2 - at)));
      }
      int64_t end = 0;
      for (size_t i = 0; i < x.size() / 2; ++i) end = std::fabs(x[2 * i]) > 0.25f ? int64_t(i) + 1 : end;
      const int64_t off = end - stop - stage.LatencyFrames();
      early = std::min(early, off);
      late = std::max(late, off);
    }
    std::printf("key %+d: a stop comes out %.1f to %.1f ms from its time\n", steps, 1000.0 * double(early) / kRate,
                1000.0 * double(late) / kRate);
    EXPECT_GT(early, -kRate * 12 / 1000) << steps;
    EXPECT_LT(late, kRate * 12 / 1000) << steps;
  }
}

// The stretch alone: ten minutes in, the ratio's worth out, to within what it holds back.
TEST(WsolaStretchCount, GivesOutRatioTimesTheInputOverMinutes) {
  constexpr int kLowRate = 8000;
  for (const int steps : {-4, 1, 4}) {
    const double ratio = std::pow(2.0, steps / 12.0);
    WsolaStretch w;
    w.Configure(kLowRate, 1, ratio, 256, WsolaStretch::Settings{});
    std::vector<float> in(256), out(4096);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 220 * double(i) / kLowRate));
    int64_t fed = 0, given = 0;
    for (; fed < int64_t(600) * kLowRate; fed += 256) {
      w.Put(in.data(), 256);
      while (const int n = w.Take(out.data(), 4096)) given += n;
    }
    std::printf("key %+d: %lld frames in, %lld out, %.1f expected\n", steps, static_cast<long long>(fed),
                static_cast<long long>(given), double(fed) * ratio);
    EXPECT_NEAR(double(given), double(fed) * ratio, 0.2 * kLowRate) << steps;
  }
}

}  // namespace
}  // namespace quimbo::card
