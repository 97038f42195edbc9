// A seek in a file at another rate than the card's gives the very samples continuous play gives
// at the same output positions: the restarted resampler must run on the continuous output grid,
// not on one shifted by a fraction of a sample.
#include <cmath>
#include <cstdio>

#include "engine_rig.h"
#include "platform/card/wave_out_voice.h"

namespace quimbo::media::test {
namespace {

namespace tm = quimbo::testmedia;

// Tones high and low on both sides, none starting at zero, so that the first frame played is
// never silent and a shift of a fraction of a sample shows.
tm::Audio Tones(int rate, double seconds) {
  tm::Audio a;
  a.sampleRate = rate;
  a.channels = 2;
  const size_t frames = size_t(seconds * rate);
  a.samples.resize(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    a.samples[2 * i] = float(0.3 * std::cos(2 * M_PI * 997 * t) + 0.2 * std::cos(2 * M_PI * 0.37 * rate * t));
    a.samples[2 * i + 1] = float(0.3 * std::cos(2 * M_PI * 0.41 * rate * t + 1) + 0.15 * std::cos(2 * M_PI * 211 * t));
  }
  return a;
}

// Everything the card rendered from the file, started at `target` seconds (0: played from the
// start); interleaved stereo at the card's rate, from the first frame that is not silent. The
// card runs at four times real time; a play the decoder fell behind (a silent frame inside the
// first `frames`: the tones never are) is played again.
std::vector<float> Play(const std::string& path, double target, size_t frames) {
  std::vector<float> out;
  for (int attempt = 0; attempt < 5; ++attempt) {
    card::NullBackend::Config config = tm::CapturingCard::NoLatency();
    config.speed = 4;
    tm::CapturingCard capture(config);
    {
      EventLog log;
      MediaEngine engine(log.Poster(), capture.card);
      engine.SetAutoStart(false);
      EXPECT_TRUE(engine.Open(path));
      if (target > 0) engine.Seek(target);
      engine.Play();
      EXPECT_TRUE(log.WaitForEnd(20000ms));
    }
    out = capture.backend->Captured();
    size_t first = 0;
    while (first + 1 < out.size() && out[first] == 0.0f && out[first + 1] == 0.0f) first += 2;
    out.erase(out.begin(), out.begin() + std::ptrdiff_t(first));
    bool gap = out.size() < 2 * frames;
    for (size_t i = 0; i + 1 < 2 * frames && !gap; i += 2) gap = out[i] == 0.0f && out[i + 1] == 0.0f;
    if (!gap) return out;
  }
  ADD_FAILURE() << "the card ran dry in every play";
  return out;
}

struct GridCase {
  const char* name;
  tm::AudioFormat format;
  int rate;
};
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }
class SeekOnGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(SeekOnGrid, SoundAfterASeekIsContinuousPlaysOwn) {
  const GridCase& k = GetParam();
  tm::TempDir dir;
  const std::string path = dir.File(std::string("tones") + tm::Extension(k.format));
  tm::WriteAudio(path, Tones(k.rate, 1.6), k.format);
  const size_t skip = card::WaveOutVoice::kEdgeFadeFrames, frames = 12000;
  const std::vector<float> continuous = Play(path, 0, size_t(1.5 * 48000));
  // Targets off any grid of the input rate, far enough apart to land in different packets.
  for (const double target : {0.61803, 1.23457}) {
    const std::vector<float> seeked = Play(path, target, skip + frames);
    // The new sound starts at the frame the position names; compare after its fade-in.
    const size_t at = size_t(std::llround(target * 48000));
    ASSERT_GE(seeked.size(), 2 * (skip + frames)) << target;
    ASSERT_GE(continuous.size(), 2 * (at + skip + frames)) << target;
    double signal = 0, error = 0;
    for (size_t i = 2 * skip; i < 2 * (skip + frames); ++i) {
      const double c = continuous[2 * at + i], e = seeked[i] - c;
      signal += c * c;
      error += e * e;
    }
    const double snr = 10 * std::log10(signal / std::max(error, 1e-30));
    EXPECT_GE(snr, 100.0) << "seek to " << target << " s";
    RecordProperty(std::string("snr_db_at_") + std::to_string(target), std::to_string(snr));
    std::printf("[ snr ] %s seek to %.5f s: %.1f dB\n", k.name, target, snr);
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, SeekOnGrid,
                         ::testing::Values(GridCase{"flac_44100", tm::AudioFormat::kFlac, 44100},
                                           GridCase{"flac_22050", tm::AudioFormat::kFlac, 22050},
                                           GridCase{"flac_32000", tm::AudioFormat::kFlac, 32000},
                                           GridCase{"wav_44100", tm::AudioFormat::kWavS16, 44100},
                                           GridCase{"wav_22050", tm::AudioFormat::kWavS16, 22050},
                                           GridCase{"wav_32000", tm::AudioFormat::kWavS16, 32000},
                                           GridCase{"mp3_44100", tm::AudioFormat::kMp3, 44100}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quimbo::media::test
