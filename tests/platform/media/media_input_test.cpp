// Durations of generated files, and bad input: a clean answer and nothing else.
#include <sys/stat.h>

#include <cstring>

#include "engine_rig.h"
#include "platform/media/media_file.h"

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
enum class Answer { kRefused, kPlaysAndEnds };
struct BadCase {
  const char* name;
  Bad kind;
  Answer answer;
  double probed;  // the length the probe and the engine report (0 for refused files)
  double tolerance;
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

TEST_P(BadInput, GetsItsAnswerAndTheNextFilePlays) {
  const BadCase& k = GetParam();
  tm::TempDir dir;
  const std::string path = MakeBad(dir, k.kind);
  const std::string next = dir.File("next.wav");
  tm::WriteAudio(next, tm::Sine(440, 0.5, 0.3, 48000, 2), tm::AudioFormat::kWavS16);

  EXPECT_NEAR(ProbeDuration(path), k.probed, k.tolerance);
  EventLog log;
  MediaEngine engine(log.Poster(), NullCard());
  const bool opened = engine.Open(path);
  if (k.answer == Answer::kPlaysAndEnds) {
    ASSERT_TRUE(opened) << "playable in part";
    EXPECT_EQ(engine.State(), kStatePlaying);
    EXPECT_NEAR(engine.Duration(), k.probed, k.tolerance);
    // It plays what it can and ends once.
    ASSERT_TRUE(log.WaitForEnd());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(log.Ends(), 1);
    EXPECT_EQ(engine.State(), kStateStopped);
    EXPECT_LT(log.All().size(), 6u) << "no storm of events";
  } else {
    ASSERT_FALSE(opened) << "refused";
    EXPECT_EQ(engine.State(), kStateNothingOpen);
    EXPECT_EQ(engine.Duration(), 0.0);
    EXPECT_EQ(engine.ImageSourceWidth(), 0);
    engine.Play();
    EXPECT_EQ(engine.State(), kStateNothingOpen);
    EXPECT_EQ(log.Ends(), 0);
  }
  log.Clear();
  EXPECT_NEAR(ProbeDuration(next), 0.3, 0.001);
  ASSERT_TRUE(engine.Open(next));
  EXPECT_EQ(engine.State(), kStatePlaying);
  EXPECT_NEAR(engine.Duration(), 0.3, 0.001);
  ASSERT_TRUE(log.WaitForEnd());
  EXPECT_EQ(log.Ends(engine.Serial()), 1);
}

// The damaged files keep the length their header states where the file could hold it: a
// truncated WAV's header claims 1 s, but the bytes left hold 0.5 s of PCM exactly.
INSTANTIATE_TEST_SUITE_P(
    Files, BadInput,
    ::testing::Values(BadCase{"garbage", Bad::kGarbage, Answer::kRefused, 0, 0},
                      BadCase{"empty", Bad::kEmpty, Answer::kRefused, 0, 0},
                      BadCase{"truncated_wav", Bad::kTruncatedWav, Answer::kPlaysAndEnds, 0.5, 0.01},
                      BadCase{"truncated_mp3", Bad::kTruncatedMp3, Answer::kPlaysAndEnds, 1.0, 0.01},
                      BadCase{"corrupted_mp3", Bad::kCorruptedMp3, Answer::kPlaysAndEnds, 1.0, 0.01},
                      BadCase{"corrupted_flac", Bad::kCorruptedFlac, Answer::kPlaysAndEnds, 1.0, 0.01},
                      BadCase{"directory", Bad::kDirectory, Answer::kRefused, 0, 0},
                      BadCase{"vanished", Bad::kVanished, Answer::kRefused, 0, 0},
                      BadCase{"fifo", Bad::kFifo, Answer::kRefused, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The demuxer named by the first bytes, so that the open can skip FFmpeg's full probe.
TEST(MediaOpen, FirstBytesSuggestTheDemuxer) {
  tm::TempDir dir;
  const tm::Audio sound = tm::Sine(440, 0.5, 0.3, 44100, 2);
  struct Row {
    std::string path;
    const char* expected;  // nullptr: left to the full probe
  };
  std::vector<Row> rows;
  for (tm::AudioFormat f : tm::AllAudioFormats()) {
    const std::string path = dir.File(std::string(tm::Name(f)) + tm::Extension(f));
    tm::WriteAudio(path, sound, f);
    const char* expected = f == tm::AudioFormat::kFlac ? "flac" : f == tm::AudioFormat::kOggVorbis ? "ogg"
                           : f == tm::AudioFormat::kMp3 ? "mp3" : "wav";
    rows.push_back({path, expected});
  }
  rows.push_back({dir.File("cover.mp3"), "mp3"});
  tm::WriteMp3WithCover(rows.back().path, sound);
  rows.push_back({dir.File("rf64.wav"), "wav"});
  tm::WriteRf64(rows.back().path, sound);
  rows.push_back({dir.File("plain.mp3"), nullptr});  // no tag: nothing certain in its first bytes
  tm::WriteMp3WithoutInfoTag(rows.back().path, sound);
  rows.push_back({dir.File("raw.aac"), nullptr});
  tm::WriteAdts(rows.back().path, sound);
  rows.push_back({dir.File("garbage.mp3"), nullptr});
  tm::WriteGarbage(rows.back().path);
  // A name that lies: the bytes win.
  rows.push_back({dir.File("wave.mp3"), "wav"});
  tm::WriteAudio(rows.back().path, sound, tm::AudioFormat::kWavS16);
  // A tag before something that is no MP3 frame: left to the full probe.
  rows.push_back({dir.File("tagged.bin"), nullptr});
  std::vector<uint8_t> tagged(10 + 16 + 4096, 0x55);  // sized first: GCC 12 at -O2 warns wrongly on a resize
  const uint8_t tagHeader[] = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 16};
  std::copy(std::begin(tagHeader), std::end(tagHeader), tagged.begin());
  tm::WriteBytes(rows.back().path, tagged);

  for (const Row& row : rows) {
    const char* got = SuggestedFormat(row.path);
    if (row.expected) {
      ASSERT_NE(got, nullptr) << row.path;
      EXPECT_STREQ(got, row.expected) << row.path;
    } else {
      EXPECT_EQ(got, nullptr) << row.path;
    }
  }
}

// A cover picture of a few megabytes in the tag: the length stays exact, on both measuring paths.
TEST(MediaDuration, LargeCoverArtKeepsTheLengthExact) {
  tm::TempDir dir;
  const std::string path = dir.File("big-cover.mp3");
  tm::WriteMp3WithCover(path, tm::Sine(440, 0.3, 1.2, 44100, 2), 1200, 1200);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  ASSERT_GT(st.st_size, 1000000) << "the picture is large";
  EXPECT_STREQ(SuggestedFormat(path), "mp3");
  EXPECT_NEAR(ProbeDuration(path), 1.2, 0.001);
  EventLog log;
  MediaEngine probe(log.Poster());
  probe.SetAutoStart(false);
  ASSERT_TRUE(probe.Open(path));
  EXPECT_NEAR(probe.Duration(), 1.2, 0.001);
  EXPECT_EQ(probe.ImageSourceWidth(), 0) << "cover art is no picture";
}

}  // namespace
}  // namespace quimbo::media::test
