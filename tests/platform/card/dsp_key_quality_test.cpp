// How clean the key shift is: a tone and a chord shifted four semitones each way, their spectrum
// read in a 1 s Hann window well after the start. What lies more than 15 Hz away from the shifted
// partials is what the shift added; the floors are those sox's pitch effect reaches on the same
// input (bench/run effects measures both side by side).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/card/dsp_key.h"
#include "test_media.h"

namespace quimbo::card {
namespace {

constexpr int kRate = 48000;

struct CleanCase {
  const char* name;
  bool chord;
  int steps;
  double maxAwayDb;
  double maxCents;
};
void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.name; }
class KeyShiftCleanliness : public testing::TestWithParam<CleanCase> {};

TEST_P(KeyShiftCleanliness, AddsLittleBesideTheShiftedPartialsAndHitsTheirPitch) {
  const CleanCase& c = GetParam();
  const std::vector<double> partials = c.chord ? std::vector<double>{440.0, 554.365, 659.255} : std::vector<double>{1000.0};
  testmedia::Audio in = testmedia::Silence(4.0, kRate, 2);
  for (size_t i = 0; i < in.Frames(); ++i) {
    double v = 0;
    for (double f : partials) v += (c.chord ? 0.25 : 0.5) * std::sin(2 * std::numbers::pi * f * double(i) / kRate);
    in.samples[2 * i] = in.samples[2 * i + 1] = static_cast<float>(v);
  }
  KeyStage stage;
  stage.Configure(kRate, 2);
  stage.SetSemitones(c.steps);
  stage.Flush();
  for (size_t at = 0; at < in.Frames(); at += 512) {
    stage.Process(in.samples.data() + 2 * at, static_cast<int>(std::min<size_t>(512, in.Frames() - at)));
  }
  std::vector<double> shifted = partials;
  for (double& f : shifted) f *= std::pow(2.0, c.steps / 12.0);
  const testmedia::PartialsReading s =
      testmedia::ReadPartials(in.Channel(0), size_t(2 * kRate) + size_t(stage.LatencyFrames()), kRate, shifted);
  std::printf("%s: %.1f dB away from the partials, worst partial %.2f cents off\n", c.name, s.awayDb, s.worstCents);
  EXPECT_LT(s.awayDb, c.maxAwayDb);
  EXPECT_LT(s.worstCents, c.maxCents);
}

// The tone's pitch is read exactly; a chord's partials beat against what the splices add, so
// their peaks are read to a few cents (sox's as well).
INSTANTIATE_TEST_SUITE_P(Steps, KeyShiftCleanliness,
                         testing::Values(CleanCase{"tone_minus4", false, -4, -75.0, 0.1},
                                         CleanCase{"tone_plus4", false, 4, -75.0, 0.1},
                                         CleanCase{"chord_minus4", true, -4, -31.1, 3.0},
                                         CleanCase{"chord_plus4", true, 4, -25.8, 3.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quimbo::card
