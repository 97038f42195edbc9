// A seek in a file at another rate than the card's gives the very samples continuous play gives
// at the same output positions: the restarted resampler must run on the continuous output grid,
// not on one shifted by a fraction of a sample. The decoder must also give continuous play's
// samples: from the first packet near the start (an MP3's encoder delay spans more than its
// first frame at 22.05 kHz), from the start for AAC and AC-3 (their noise runs on one
// generator), in floating point for MPEG layer II (the fixed-point decoder's rounding carries a
// state), from the start and counted in containers that time packets in milliseconds
// (Matroska, ASF), past a length that is only an estimate, and in a file whose demuxer cannot
// seek.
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

// The same tones on `channels` channels (each its own), with noise on every channel, as music
// has: AAC codes noisy bands as noise substitution. More than two channels are quieter: mixed
// down to two they stay within full scale, below the card's limiter (whose state a seek resets).
tm::Audio NoisyTones(int rate, double seconds, int channels) {
  const tm::Audio two = Tones(rate, seconds);
  tm::Audio a;
  a.sampleRate = rate;
  a.channels = channels;
  const size_t frames = two.Frames();
  a.samples.resize(frames * size_t(channels));
  const double level = channels > 2 ? 0.6 : 1.0;
  uint32_t seed = 12345;
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      seed = seed * 1664525u + 1013904223u;
      const double noise = (double(seed >> 8) / double(1 << 24) - 0.5) * 0.12;
      const double tone = two.samples[2 * i + size_t(c % 2)] * (c < 2 ? 1.0 : 0.5);
      a.samples[i * size_t(channels) + size_t(c)] = float((tone + noise) * level);
    }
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

using Writer = void (*)(const std::string& path, const tm::Audio& audio);
template <tm::AudioFormat F>
void Write(const std::string& path, const tm::Audio& audio) {
  tm::WriteAudio(path, audio, F);
}
void WriteAdts(const std::string& path, const tm::Audio& audio) { tm::WriteAdts(path, audio, 128000); }
void WriteVbrMp3(const std::string& path, const tm::Audio& audio) { tm::WriteVbrMp3WithoutInfoTag(path, audio, 2); }
void WriteMp2(const std::string& path, const tm::Audio& audio) { tm::WriteWithEncoder(path, audio, "mp2", "mp2", 192000); }
void WriteAc3(const std::string& path, const tm::Audio& audio) { tm::WriteWithEncoder(path, audio, "ac3", "ac3", 384000); }
void WriteMkaVorbis(const std::string& path, const tm::Audio& audio) {
  tm::WriteWithEncoder(path, audio, "matroska", "libvorbis", 160000);
}
void WriteMkaOpus(const std::string& path, const tm::Audio& audio) {
  tm::WriteWithEncoder(path, audio, "matroska", "libopus", 128000);
}
void WriteWma(const std::string& path, const tm::Audio& audio) { tm::WriteWithEncoder(path, audio, "asf", "wmav2", 160000); }

struct GridCase {
  const char* name;
  Writer write;
  const char* extension;
  int rate;
  int channels = 2;  // more than 2, or noisy: NoisyTones
  bool noisy = false;
};
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }
class SeekOnGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(SeekOnGrid, SoundAfterASeekIsContinuousPlaysOwn) {
  const GridCase& k = GetParam();
  tm::TempDir dir;
  const std::string path = dir.File(std::string("tones") + k.extension);
  k.write(path, k.noisy || k.channels != 2 ? NoisyTones(k.rate, 1.6, k.channels) : Tones(k.rate, 1.6));
  const size_t skip = card::WaveOutVoice::kEdgeFadeFrames, frames = 12000;
  const std::vector<float> continuous = Play(path, 0, size_t(1.5 * 48000));
  // Targets off any grid of the input rate, far enough apart to land in different packets; the
  // first in the first packets.
  for (const double target : {0.0137, 0.61803, 1.23457}) {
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

constexpr auto kFlac = tm::AudioFormat::kFlac, kWav = tm::AudioFormat::kWavS16, kMp3 = tm::AudioFormat::kMp3;
INSTANTIATE_TEST_SUITE_P(Rates, SeekOnGrid,
                         ::testing::Values(GridCase{"flac_44100", Write<kFlac>, ".flac", 44100},
                                           GridCase{"flac_22050", Write<kFlac>, ".flac", 22050},
                                           GridCase{"flac_32000", Write<kFlac>, ".flac", 32000},
                                           GridCase{"wav_44100", Write<kWav>, ".wav", 44100},
                                           GridCase{"wav_22050", Write<kWav>, ".wav", 22050},
                                           GridCase{"wav_32000", Write<kWav>, ".wav", 32000},
                                           GridCase{"mp3_44100", Write<kMp3>, ".mp3", 44100},
                                           GridCase{"mp3_22050", Write<kMp3>, ".mp3", 22050},
                                           GridCase{"aac_adts_44100", WriteAdts, ".aac", 44100, 2, true},
                                           GridCase{"mp3_vbr_no_xing_44100", WriteVbrMp3, ".mp3", 44100, 2, true},
                                           GridCase{"flac24_96000_6ch", tm::WriteFlac24, ".flac", 96000, 6, true},
                                           GridCase{"mp2_44100", WriteMp2, ".mp2", 44100},
                                           GridCase{"ac3_48000_6ch", WriteAc3, ".ac3", 48000, 6, true},
                                           GridCase{"vorbis_mka_44100", WriteMkaVorbis, ".mka", 44100, 2, true},
                                           GridCase{"opus_mka_48000", WriteMkaOpus, ".mka", 48000, 2, true},
                                           GridCase{"wma_44100", WriteWma, ".wma", 44100, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quimbo::media::test
