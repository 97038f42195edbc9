// Low-rate files resampled to the card's rate: flat up to 0.9 of their Nyquist frequency, with
// nothing else (images, noise) within 90 dB of the tone.
#include <cmath>

#include "engine_rig.h"

namespace quimbo::media::test {
namespace {

namespace tm = quimbo::testmedia;

// The tone of known frequency that best fits x[begin, end) (least squares), and what is left.
struct Fit {
  double amplitude = 0;
  double residualRms = 0;
};
Fit FitTone(const std::vector<float>& x, size_t begin, size_t end, double frequency, int rate) {
  const double w = 2 * M_PI * frequency / rate;
  double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
  for (size_t i = begin; i < end; ++i) {
    const double s = std::sin(w * double(i)), c = std::cos(w * double(i));
    ss += s * s, cc += c * c, sc += s * c, xs += x[i] * s, xc += x[i] * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
  double res = 0;
  for (size_t i = begin; i < end; ++i) {
    const double e = x[i] - (a * std::sin(w * double(i)) + b * std::cos(w * double(i)));
    res += e * e;
  }
  return {std::hypot(a, b), std::sqrt(res / double(end - begin))};
}

class Resampling : public ::testing::TestWithParam<int> {};

TEST_P(Resampling, IsFlatToNineTenthsOfNyquistAndLeavesNoImages) {
  const int rate = GetParam();
  const double nyquist = rate / 2.0;
  const std::vector<double> fractions = {0.05, 0.3, 0.6, 0.8, 0.85, 0.9};
  const double toneSeconds = 0.3, amplitude = 0.5;
  // The tones one after the other, in a float file so that no quantisation noise hides the test.
  tm::Audio in = tm::Sine(fractions[0] * nyquist, amplitude, toneSeconds, rate, 1);
  for (size_t i = 1; i < fractions.size(); ++i) {
    in = tm::Concat(in, tm::Sine(fractions[i] * nyquist, amplitude, toneSeconds, rate, 1));
  }
  tm::TempDir dir;
  const std::string path = dir.File("tones.wav");
  tm::WriteAudio(path, in, tm::AudioFormat::kWavFloat);

  DiskCard disk(dir);
  {
    EventLog log;
    MediaEngine engine(log.Poster(), disk.card);
    ASSERT_TRUE(engine.Open(path));
    ASSERT_TRUE(log.WaitForEnd());
  }
  const tm::Audio out = disk.Finish();
  const std::vector<float> left = out.Channel(0);
  const std::ptrdiff_t start = tm::FirstNonSilentFrame(out, 1e-4f);
  ASSERT_GE(start, 0) << "no sound came out";
  const double margin = 0.06;  // keeps the filter's response to each change of tone out
  for (size_t i = 0; i < fractions.size(); ++i) {
    const double f = fractions[i] * nyquist;
    const size_t begin = size_t(start) + size_t((i * toneSeconds + margin) * out.sampleRate);
    const size_t end = size_t(start) + size_t(((i + 1) * toneSeconds - margin) * out.sampleRate);
    ASSERT_LE(end, left.size()) << "the sound was cut off";
    const Fit fit = FitTone(left, begin, end, f, out.sampleRate);
    EXPECT_NEAR(tm::ToDb(fit.amplitude / amplitude), 0.0, 0.1) << f << " Hz";
    EXPECT_LT(tm::ToDb(fit.residualRms / (fit.amplitude / std::sqrt(2.0))), -90.0) << f << " Hz";
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, Resampling, ::testing::Values(11025, 22050),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace quimbo::media::test
