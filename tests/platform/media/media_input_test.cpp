// Durations of generated files, and bad input: a clean answer and nothing else.
#include <sys/stat.h>

#include "engine_rig.h"

namespace quimbo::media::test {
namespace {

namespace tm = quimbo::testmedia;

// Every file within 50 ms; sound files, whose sample count is recorded, within a millisecond.
TEST(MediaDuration, GeneratedFilesMeasureWithin50ms) {
  tm::TempDir dir;
  struct Entry {
    std::string path;
    double seconds;
    double tolerance;
  };
  std::vector<Entry> files;
  for (tm::AudioFormat f : tm::AllAudioFormats()) {
    // Lengths that leave different amounts of padding in the last coded frame.
    for (double seconds : {0.4, 1.013, 2.207, 3.0}) {
      const std::string path = dir.File(std::string(tm::Name(f)) + std::to_string(int(seconds * 10)) + tm::Extension(f));
      tm::WriteAudio(path, tm::Sine(440, 0.5, seconds, 44100, 2), f);
      files.push_back({path, seconds, 0.001});
    }
  }
  for (const char* ext : {".mkv", ".avi", ".mp4"}) {
    tm::VideoSpec spec;
    spec.audio = tm::Sine(440, 0.3, 1.5, 48000, 2);
    const std::string path = dir.File(std::string("video") + ext);
    tm::WriteVideo(path, spec);
    files.push_back({path, 1.5, 0.05});
  }
  const std::string cover = dir.File("cover.mp3");
  tm::WriteMp3WithCover(cover, tm::Sine(440, 0.3, 1.2, 44100, 2));
  files.push_back({cover, 1.2, 0.001});

  for (const auto& [path, seconds, tolerance] : files) {
    EXPECT_NEAR(ProbeDuration(path), seconds, tolerance) << path;
    EventLog log;
    MediaEngine probe(log.Poster());
    probe.SetAutoStart(false);
    EXPECT_TRUE(probe.Open(path)) << path;
    EXPECT_NEAR(probe.Duration(), seconds, tolerance) << path;
  }
}

enum class Bad { kGarbage, kEmpty, kTruncatedWav, kTruncatedMp3, kCorruptedMp3, kCorruptedFlac, kDirectory, kVanished, kFifo };
struct BadCase {
  const char* name;
  Bad kind;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
class BadInput : public ::testing::TestWithParam<BadCase> {};

std::string MakeBad(const tm::TempDir& dir, Bad kind) {
  const tm::Audio sound = tm::Sine(440, 0.5, 1.0, 44100, 2);
  const std::string good = dir.File("good"), bad = dir.File("bad");
  switch (kind) {
    case Bad::kGarbage: tm::WriteGarbage(bad); return bad;
    case Bad::kEmpty: tm::WriteEmpty(bad); return bad;
    case Bad::kTruncatedWav:
      tm::WriteAudio(good + ".wav", sound, tm::AudioFormat::kWavS16);
      tm::WriteTruncated(good + ".wav", bad + ".wav");
      return bad + ".wav";
    case Bad::kTruncatedMp3:
      tm::WriteAudio(good + ".mp3", sound, tm::AudioFormat::kMp3);
      tm::WriteTruncated(good + ".mp3", bad + ".mp3");
      return bad + ".mp3";
    case Bad::kCorruptedMp3:
      tm::WriteAudio(good + ".mp3", sound, tm::AudioFormat::kMp3);
      tm::WriteCorrupted(good + ".mp3", bad + ".mp3");
      return bad + ".mp3";
    case Bad::kCorruptedFlac:
      tm::WriteAudio(good + ".flac", sound, tm::AudioFormat::kFlac);
      tm::WriteCorrupted(good + ".flac", bad + ".flac");
      return bad + ".flac";
    case Bad::kDirectory: return dir.Path();
    case Bad::kVanished: return dir.File("never-there.mp3");
    case Bad::kFifo: ::mkfifo(bad.c_str(), 0600); return bad;
  }
  return bad;
}

TEST_P(BadInput, GetsACleanAnswerAndTheNextFilePlays) {
  tm::TempDir dir;
  const std::string path = MakeBad(dir, GetParam().kind);
  const std::string next = dir.File("next.wav");
  tm::WriteAudio(next, tm::Sine(440, 0.5, 0.3, 48000, 2), tm::AudioFormat::kWavS16);

  EXPECT_GE(ProbeDuration(path), 0.0);
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  if (engine.Open(path)) {
    // Playable in part: it plays what it can and ends once.
    EXPECT_EQ(engine.State(), kStatePlaying);
    ASSERT_TRUE(log.WaitForEnd());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(log.Ends(), 1);
    EXPECT_LT(log.All().size(), 6u) << "no storm of events";
  } else {
    EXPECT_EQ(engine.State(), kStateNothingOpen);
    EXPECT_EQ(engine.Duration(), 0.0);
    EXPECT_EQ(engine.ImageSourceWidth(), 0);
    engine.Play();
    EXPECT_EQ(engine.State(), kStateNothingOpen);
    EXPECT_EQ(log.Ends(), 0);
  }
  log.Clear();
  ASSERT_TRUE(engine.Open(next));
  EXPECT_EQ(engine.State(), kStatePlaying);
  ASSERT_TRUE(log.WaitForEnd());
  EXPECT_EQ(log.Ends(engine.Serial()), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput,
                         ::testing::Values(BadCase{"garbage", Bad::kGarbage}, BadCase{"empty", Bad::kEmpty},
                                           BadCase{"truncated_wav", Bad::kTruncatedWav},
                                           BadCase{"truncated_mp3", Bad::kTruncatedMp3},
                                           BadCase{"corrupted_mp3", Bad::kCorruptedMp3},
                                           BadCase{"corrupted_flac", Bad::kCorruptedFlac},
                                           BadCase{"directory", Bad::kDirectory}, BadCase{"vanished", Bad::kVanished},
                                           BadCase{"fifo", Bad::kFifo}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quimbo::media::test
