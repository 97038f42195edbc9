// Damaged files, made deterministically from valid ones of each format (bytes flipped, the file
// cut short, header words set to their extremes), through every open path: each gets a clean
// answer (refused, or played to an end that comes) and a sane length.
#include <sys/stat.h>

#include <cmath>
#include <random>

#include "engine_rig.h"

namespace quimbo::media::test {
namespace {

namespace tm = quimbo::testmedia;

enum class Source { kWav, kFlac, kVorbis, kMp3, kOpus, kMkvVideo, kAviPictures };
struct DamageCase {
  const char* name;
  Source source;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
class DamagedFiles : public ::testing::TestWithParam<DamageCase> {};

std::string Write(const std::string& path, const tm::Audio& audio, tm::AudioFormat format) {
  tm::WriteAudio(path, audio, format);
  return path;
}

std::string MakeSource(const tm::TempDir& dir, Source source) {
  const tm::Audio sound = tm::Sine(440, 0.5, 0.4, 44100, 2);
  switch (source) {
    case Source::kWav: return Write(dir.File("s.wav"), sound, tm::AudioFormat::kWavS16);
    case Source::kFlac: return Write(dir.File("s.flac"), sound, tm::AudioFormat::kFlac);
    case Source::kVorbis: return Write(dir.File("s.ogg"), sound, tm::AudioFormat::kOggVorbis);
    case Source::kMp3: return Write(dir.File("s.mp3"), sound, tm::AudioFormat::kMp3);
    case Source::kOpus: {
      const std::string path = dir.File("s.opus");
      tm::WriteOpus(path, tm::Sine(440, 0.5, 0.4, 48000, 2));
      return path;
    }
    case Source::kMkvVideo:
    case Source::kAviPictures: {
      const bool mkv = source == Source::kMkvVideo;
      const std::string path = dir.File(mkv ? "s.mkv" : "s.avi");
      tm::VideoSpec spec;
      spec.width = 64;
      spec.height = 48;
      spec.seconds = 0.4;
      if (mkv) spec.audio = tm::Sine(440, 0.5, 0.4, 48000, 2);
      else spec.codec = tm::VideoCodec::kMjpeg;
      tm::WriteVideo(path, spec);
      return path;
    }
  }
  return {};
}

// The damaged copies of `bytes`, each with a label saying what was done to it.
// Ogg pages carry a checksum: with `ogg`, damage gets a fresh one so that the demuxer reads the
// damaged fields instead of dropping the page.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Mutants(const std::vector<uint8_t>& bytes, uint32_t seed,
                                                                  bool ogg) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  std::mt19937 rng(seed);
  for (int i = 0; i < 8; ++i) {
    std::vector<uint8_t> b = bytes;
    // Half of them in the headers, where a flipped bit changes what the file claims.
    const size_t span = i % 2 ? b.size() : std::min<size_t>(b.size(), 512);
    for (int k = 0; k < 8; ++k) b[rng() % span] ^= static_cast<uint8_t>(1u << (rng() % 8));
    if (ogg) tm::FixOggChecksums(b);
    out.emplace_back("flips " + std::to_string(i), std::move(b));
  }
  for (double keep : {0.02, 0.1, 0.4, 0.9}) {
    std::vector<uint8_t> b(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * keep));
    out.emplace_back("cut at " + std::to_string(keep), std::move(b));
  }
  for (size_t at = 0; at + 4 <= std::min<size_t>(bytes.size(), 128); at += 4) {
    for (uint32_t value : {0x00000000u, 0xffffffffu, 0x7fffffffu}) {
      std::vector<uint8_t> b = bytes;
      tm::PutLE(b, at, value, 4);
      if (ogg) tm::FixOggChecksums(b);
      out.emplace_back("word at " + std::to_string(at) + " = " + std::to_string(value), std::move(b));
    }
  }
  return out;
}

// A play that neither ends nor errs within this is a hang.
constexpr auto kTimeLimit = 20000ms;

TEST_P(DamagedFiles, GetACleanAnswerAndASaneLength) {
  const DamageCase& k = GetParam();
  tm::TempDir dir;
  const std::string source = MakeSource(dir, k.source);
  const std::vector<uint8_t> bytes = tm::ReadBytes(source);
  const std::string ext = source.substr(source.rfind('.'));
  card::NullBackend::Config unpaced;
  unpaced.unpaced = true;
  int refused = 0, played = 0;
  for (const auto& [label, damaged] : Mutants(bytes, static_cast<uint32_t>(k.source) + 1, k.source == Source::kVorbis || k.source == Source::kOpus)) {
    SCOPED_TRACE(label);
    const std::string path = dir.File("damaged" + ext);
    tm::WriteBytes(path, damaged);
    // No length beyond what any file of this size holds at a few hundred bits a second.
    const double sane = std::max(1.0, damaged.size() * 8.0 / 256.0);
    const double probed = ProbeDuration(path);
    ASSERT_TRUE(std::isfinite(probed));
    ASSERT_GE(probed, 0.0);
    ASSERT_LE(probed, sane);
    for (bool autoStart : {true, false}) {
      EventLog log;
      MediaEngine engine(log.Poster(), NullCard(nullptr, unpaced));
      engine.SetAutoStart(autoStart);
      const bool opened = engine.Open(path);
      EXPECT_GE(engine.Duration(), 0.0);
      EXPECT_LE(engine.Duration(), sane);
      if (!opened) {
        ++refused;
        EXPECT_EQ(engine.State(), kStateNothingOpen);
        EXPECT_EQ(engine.Duration(), 0.0);
        continue;
      }
      if (!autoStart) engine.Play();
      if (engine.State() == kStateNothingOpen) {
        ++refused;  // nothing in it could be played after all
        continue;
      }
      ++played;
      ASSERT_TRUE(log.WaitForEnd(kTimeLimit)) << "a play that never ends";
      EXPECT_EQ(log.Ends(engine.Serial()), 1);
      EXPECT_TRUE(std::isfinite(engine.Position()));
      EXPECT_GE(engine.Position(), 0.0);
    }
  }
  RecordProperty("refused", refused);
  RecordProperty("played", played);
  EXPECT_GT(played, 0) << "some damage leaves a file playable";
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedFiles,
                         ::testing::Values(DamageCase{"wav", Source::kWav}, DamageCase{"flac", Source::kFlac},
                                           DamageCase{"vorbis", Source::kVorbis}, DamageCase{"mp3", Source::kMp3},
                                           DamageCase{"opus", Source::kOpus}, DamageCase{"mkv", Source::kMkvVideo},
                                           DamageCase{"avi", Source::kAviPictures}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quimbo::media::test
