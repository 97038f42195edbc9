// A range of a file (a track of an album cue sheet) plays exactly its samples, and the position,
// the length and seeking count from its start.
#include <cmath>

#include "engine_rig.h"

namespace quimbo::media::test {
namespace {

namespace tm = quimbo::testmedia;

// A ramp tells by each sample's value where in the file it came from.
tm::Audio FileRamp(int rate) { return tm::Ramp(0.0, 0.5, 2.0, rate, 2); }

// The frames the card rendered of `range` of `path`, played from its start (or from `seek`
// seconds into it), silent frames left out: the ramp is never 0 inside a range, and a card that
// ran dry under a loaded machine pads with silence, which says nothing of the range.
std::vector<float> PlayRange(const std::string& path, const MediaRange& range, double seek = 0) {
  card::NullBackend::Config config = tm::CapturingCard::NoLatency();
  config.speed = 4;
  tm::CapturingCard capture(config);
  {
    EventLog log;
    MediaEngine engine(log.Poster(), capture.card);
    engine.SetAutoStart(false);
    EXPECT_TRUE(engine.Open(path, range));
    if (seek > 0) engine.Seek(seek);
    engine.Play();
    EXPECT_TRUE(log.WaitForEnd(20000ms));
    EXPECT_EQ(engine.State(), kStateStopped);
    EXPECT_NEAR(engine.Position(), engine.Duration(), 1e-9) << "the range's end is where the play stops";
  }
  // The end is told from inside the last block's rendering, and the block kept after it: two
  // blocks more and it is surely kept.
  const int64_t atEnd = capture.backend->FramesRendered();
  EXPECT_TRUE(WaitUntil([&] { return capture.backend->FramesRendered() >= atEnd + 2 * config.blockFrames; }));
  const std::vector<float> all = capture.backend->Captured();
  std::vector<float> out;
  for (size_t i = 0; i + 1 < all.size(); i += 2) {
    if (all[i] != 0.0f || all[i + 1] != 0.0f) out.insert(out.end(), {all[i], all[i + 1]});
  }
  return out;
}

size_t SoundFrames(const std::vector<float>& out) { return out.size() / 2; }

struct RangeCase {
  const char* name;
  tm::AudioFormat format;
  int startFrames, endFrames;  // in 1/75 s, as cue sheets give times; end 0: the file's end
  double seek;                 // seconds into the range
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }
class RangePlay : public ::testing::TestWithParam<RangeCase> {};

// At the card's own rate nothing is resampled: the range is the file's samples one for one.
TEST_P(RangePlay, PlaysExactlyTheSamplesOfItsRange) {
  const RangeCase& k = GetParam();
  tm::TempDir dir;
  const std::string path = dir.File(std::string("album") + tm::Extension(k.format));
  tm::WriteAudio(path, FileRamp(48000), k.format);
  const tm::Audio file = tm::DecodeAudio(path);
  const MediaRange range{k.startFrames / 75.0, k.endFrames / 75.0};
  const std::vector<float> out = PlayRange(path, range, k.seek);

  const size_t begin = size_t(k.startFrames) * 640 + size_t(std::llround(k.seek * 48000));
  const size_t end = k.endFrames > 0 ? size_t(k.endFrames) * 640 : file.Frames();
  ASSERT_EQ(SoundFrames(out), end - begin) << "frames " << begin << " to " << end;
  for (size_t i = 0; i < 2 * (end - begin); ++i) {
    ASSERT_EQ(out[i], file.samples[2 * begin + i]) << "sample " << i / 2 << " of the range";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RangePlay,
    ::testing::Values(RangeCase{"wav_middle", tm::AudioFormat::kWavFloat, 31, 104, 0},
                      RangeCase{"wav_to_the_end", tm::AudioFormat::kWavFloat, 100, 0, 0},
                      RangeCase{"flac_middle", tm::AudioFormat::kFlac, 31, 104, 0},
                      RangeCase{"flac_seek_inside", tm::AudioFormat::kFlac, 31, 104, 0.25}),
    [](const auto& info) { return std::string(info.param.name); });

// The clock of a range: the position, the length and seeks count from the range's start, and a
// range the file cannot hold is refused or cut at the file's end.
TEST(RangeClock, PositionDurationAndSeekAreTheRangesOwn) {
  tm::TempDir dir;
  const std::string path = dir.File("album.flac");
  tm::WriteAudio(path, FileRamp(44100), tm::AudioFormat::kFlac);
  struct Case {
    MediaRange range;
    bool opens;
    double duration;
  };
  const Case cases[] = {
      {{0.4, 1.4}, true, 1.0},
      {{0.5, 0}, true, 1.5},     // to the file's end
      {{1.5, 9.0}, true, 0.5},   // past the end: cut there
      {{2.5, 0}, true, 0.0},     // all past the end: nothing to play
      {{1.0, 1.0}, false, 0.0},  // empty
      {{1.2, 0.4}, false, 0.0},  // backwards
      {{NAN, 1.0}, false, 0.0},
  };
  for (const Case& c : cases) {
    EventLog log;
    MediaEngine engine(log.Poster(), NullCard());
    engine.SetAutoStart(false);
    const std::string name = std::to_string(c.range.start) + ".." + std::to_string(c.range.end);
    ASSERT_EQ(engine.Open(path, c.range), c.opens) << name;
    EXPECT_NEAR(engine.Duration(), c.duration, 1e-4) << name;
    if (!c.opens) continue;
    EXPECT_EQ(engine.Position(), 0.0) << name;
    engine.Seek(0.25);
    EXPECT_NEAR(engine.Position(), std::min(0.25, c.duration), 1e-9) << name;
    engine.Seek(100);
    EXPECT_NEAR(engine.Position(), c.duration, 1e-4) << name << ": held at the range's end";
    engine.Seek(-3);
    EXPECT_EQ(engine.Position(), 0.0) << name << ": held at the range's start";
  }
}

// A file at another rate than the card's: the range starts and ends where its samples are, to
// within the resampler's sub-sample placement.
TEST(RangePlayResampled, StartsAndEndsAtTheRangesSamples) {
  tm::TempDir dir;
  const std::string path = dir.File("album.flac");
  const tm::Audio ramp = FileRamp(44100);
  tm::WriteAudio(path, ramp, tm::AudioFormat::kFlac);
  const std::vector<float> out = PlayRange(path, {31 / 75.0, 104 / 75.0});
  const double step = 0.5 / double(ramp.Frames() - 1);  // the ramp's rise per file sample
  ASSERT_NEAR(double(SoundFrames(out)), 73 * 640.0, 1.0);
  // Past the resampler's edges, each card frame holds the ramp's value at its time.
  const size_t at = 4800;
  EXPECT_NEAR(out[2 * at], (31 * 588 + at * 44100.0 / 48000) * step, 2 * step);
}

}  // namespace
}  // namespace quimbo::media::test
