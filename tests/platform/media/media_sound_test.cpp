// Generated media played through the card into SDL's disk driver and checked as samples.
#include <algorithm>
#include <cmath>

#include "engine_rig.h"

namespace quimbo::media::test {
namespace {

namespace tm = quimbo::testmedia;

// Plays `path` to its end through a disk-driver card and returns what the device got.
tm::Audio PlayToEnd(const tm::TempDir& dir, const std::string& path, int32_t volume = 0, bool mute = false) {
  DiskCard disk(dir);
  {
    EventLog log;
    MediaEngine engine(log.Poster(), disk.card);
    engine.SetVolume(volume);
    engine.SetMute(mute);
    EXPECT_TRUE(engine.Open(path));
    EXPECT_EQ(engine.State(), kStatePlaying);
    EXPECT_TRUE(log.WaitForEnd());
  }
  return disk.Finish();
}

struct SoundCase {
  const char* name;
  tm::AudioFormat format;
  int rate;
  int channels;
  bool exact;  // the decoded file is compared sample by sample
};
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class SoundOut : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundOut, OutputIsTheInputWithoutGapsClicksOrLevelChange) {
  const SoundCase& k = GetParam();
  tm::TempDir dir;
  const double seconds = 1.0;
  tm::Audio in = k.channels == 1 ? tm::Sine(1000, 0.5, seconds, k.rate, 1)
                                 : tm::StereoSine(440, 0.5, 660, 0.3, seconds, k.rate);
  in = tm::FadeEdges(in, 0.01);
  const std::string path = dir.File(std::string("in") + tm::Extension(k.format));
  tm::WriteAudio(path, in, k.format);
  const tm::Audio ref = tm::DecodeAudio(path);
  const tm::Audio out = PlayToEnd(dir, path);
  ASSERT_EQ(out.sampleRate, 48000);

  const std::vector<float> outL = out.Channel(0), outR = out.Channel(1);
  const std::vector<float> refL = ref.Channel(0), refR = ref.Channel(ref.channels - 1);
  const std::ptrdiff_t start = tm::FirstNonSilentFrame(out, 1e-5f);
  ASSERT_GE(start, 0) << "no sound came out";

  if (k.exact) {
    // Same rate: every sample arrives, in order, unchanged.
    const tm::Match m = tm::FindOffset(outL, refL, std::max<std::ptrdiff_t>(0, start - 2000), start + 2000);
    ASSERT_GT(m.correlation, 0.9999);
    ASSERT_LE(size_t(m.offset) + refL.size(), outL.size()) << "the end was cut off";
    EXPECT_LT(tm::MaxAbsDiff(outL, m.offset, refL, 0, refL.size()), 1e-4);
    EXPECT_LT(tm::MaxAbsDiff(outR, m.offset, refR, 0, refR.size()), 1e-4);
  } else {
    // Resampled: the pitch, the length and the level stay.
    const size_t mid0 = size_t(start) + out.sampleRate / 10, mid1 = size_t(start) + out.sampleRate * 8 / 10;
    EXPECT_NEAR(tm::EstimateFrequency(outL, out.sampleRate, mid0, mid1), 1000, 1.0);
    const std::ptrdiff_t last = [&] {
      for (size_t i = outL.size(); i-- > 0;) {
        if (std::fabs(outL[i]) > 1e-3f) return std::ptrdiff_t(i);
      }
      return std::ptrdiff_t(-1);
    }();
    EXPECT_NEAR(double(last - start) / out.sampleRate, seconds, 0.03);
    EXPECT_NEAR(tm::LevelDb(outL, mid0, mid1), tm::LevelDb(refL, ref.sampleRate / 10, ref.sampleRate * 8 / 10), 0.1);
  }
  if (k.channels == 1) {
    // Mono goes to both sides at its own level.
    EXPECT_LT(tm::MaxAbsDiff(outL, 0, outR, 0, outL.size()), 1e-6);
    EXPECT_NEAR(tm::LevelDb(outL, start + 4800, start + 40000), tm::LevelDb(refL, 4410, 36750), 0.1);
  }
  // No gap or click while the file plays, buffer edges included: no step larger than a clean
  // sine makes, or than the decoded file itself has (a lossy codec rings a little).
  const double sineStep = tm::SineMaxStep(k.channels == 1 ? 1000 : 660, 0.5, 48000);
  const double boundL = 1.2 * std::max<double>(sineStep, tm::MaxJump(refL).size);
  const double boundR = 1.2 * std::max<double>(sineStep, tm::MaxJump(refR).size);
  const size_t end = std::min(outL.size(), size_t(start) + size_t(seconds * 48000) - 200);
  EXPECT_LT(tm::MaxJump(outL, start, end).size, boundL) << "at " << tm::MaxJump(outL, start, end).index;
  EXPECT_LT(tm::MaxJump(outR, start, end).size, boundR) << "at " << tm::MaxJump(outR, start, end).index;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SoundOut,
    ::testing::Values(SoundCase{"wav_s16_stereo", tm::AudioFormat::kWavS16, 48000, 2, true},
                      SoundCase{"wav_float_stereo", tm::AudioFormat::kWavFloat, 48000, 2, true},
                      SoundCase{"flac_stereo", tm::AudioFormat::kFlac, 48000, 2, true},
                      SoundCase{"vorbis_stereo", tm::AudioFormat::kOggVorbis, 48000, 2, true},
                      SoundCase{"mp3_stereo", tm::AudioFormat::kMp3, 48000, 2, true},
                      SoundCase{"wav_mono_44k", tm::AudioFormat::kWavS16, 44100, 1, false},
                      SoundCase{"mp3_mono_44k", tm::AudioFormat::kMp3, 44100, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

class NaturalStart : public ::testing::TestWithParam<tm::AudioFormat> {};

TEST_P(NaturalStart, TheFirstSampleHeardIsTheSourcesFirst) {
  tm::TempDir dir;
  // A sweep over a constant: sound from the very first sample (a step the start cannot hide
  // in), and no period, so its place in the decoded file is unambiguous.
  tm::Audio in = tm::Chirp(200, 4000, 0.4, 1.0, 48000, 2);
  for (float& x : in.samples) x += 0.3f;
  const std::string path = dir.File(std::string("start") + tm::Extension(GetParam()));
  tm::WriteAudio(path, in, GetParam());
  const tm::Audio ref = tm::DecodeAudio(path);
  ASSERT_EQ(ref.sampleRate, 48000);
  const std::vector<float> refL = ref.Channel(0), inL = in.Channel(0);

  // The decoded file starts where the source does: the encoder's delay is not part of it.
  const size_t probe = 4800, len = 9600;
  const tm::Match m = tm::FindOffset(refL, std::vector<float>(inL.begin() + probe, inL.begin() + probe + len), 0,
                                     2 * probe);
  EXPECT_GT(m.correlation, 0.99);
  EXPECT_EQ(m.offset, std::ptrdiff_t(probe));

  const tm::Audio out = PlayToEnd(dir, path);
  const std::vector<float> outL = out.Channel(0);
  // The device plays exact zeros until the file starts; from there on it is the decoded file
  // from its first sample, with no silence or decoder warm-up in front.
  const std::ptrdiff_t start = tm::FirstNonSilent(outL, 0.0f);
  ASSERT_GE(start, 0) << "no sound came out";
  ASSERT_LE(size_t(start) + refL.size(), outL.size());
  EXPECT_LT(tm::MaxAbsDiff(outL, size_t(start), refL, 0, 4800), 1e-4) << "the first 100 ms";
  EXPECT_LT(tm::MaxAbsDiff(outL, size_t(start), refL, 0, refL.size()), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Formats, NaturalStart,
                         ::testing::Values(tm::AudioFormat::kWavFloat, tm::AudioFormat::kFlac, tm::AudioFormat::kMp3,
                                           tm::AudioFormat::kOggVorbis),
                         [](const auto& info) { return std::string(tm::Name(info.param)); });

struct GainCase {
  const char* name;
  int32_t volume;
  bool mute;
  double expectDb;  // relative to the input; NAN: silence
};
void PrintTo(const GainCase& c, std::ostream* os) { *os << c.name; }

class GainOut : public ::testing::TestWithParam<GainCase> {};

TEST_P(GainOut, VolumeIsHundredthsOfADecibelAndMuteIsSilence) {
  const GainCase& k = GetParam();
  tm::TempDir dir;
  const std::string path = dir.File("in.wav");
  const tm::Audio in = tm::Sine(500, 0.8, 0.8, 48000, 2);
  tm::WriteAudio(path, in, tm::AudioFormat::kWavFloat);
  const tm::Audio out = PlayToEnd(dir, path, k.volume, k.mute);
  const std::vector<float> l = out.Channel(0);
  if (std::isnan(k.expectDb)) {
    EXPECT_EQ(tm::Peak(l), 0.0) << "silence, not just quiet";
    return;
  }
  const std::ptrdiff_t start = tm::FirstNonSilentFrame(out, 1e-6f);
  ASSERT_GE(start, 0);
  const double level = tm::LevelDb(l, start + 4800, start + 33600);
  EXPECT_NEAR(level - tm::LevelDb(in.Channel(0)), k.expectDb, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Levels, GainOut,
                         ::testing::Values(GainCase{"full", 0, false, 0.0}, GainCase{"minus_15dB", -1500, false, -15.0},
                                           GainCase{"minus_30dB", -3000, false, -30.0},
                                           GainCase{"muted", 0, true, NAN}, GainCase{"floor_is_silent", -10000, false, NAN}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ramp: each sample differs from the last by the same tiny step, so a lost or repeated block
// shows as a jump.
constexpr double kRampTop = 0.9, kRampSeconds = 2.0;

TEST(SoundOutTransport, PauseHoldsThePositionAndResumesSeamlessly) {
  tm::TempDir dir;
  const std::string path = dir.File("ramp.wav");
  tm::WriteAudio(path, tm::Ramp(0, kRampTop, kRampSeconds, 48000, 2), tm::AudioFormat::kWavFloat);
  DiskCard disk(dir);
  {
    EventLog log;
    MediaEngine engine(log.Poster(), disk.card);
    ASSERT_TRUE(engine.Open(path));
    ASSERT_TRUE(WaitUntil([&] { return engine.Position() > 0.5; }));
    engine.Pause();
    EXPECT_EQ(engine.State(), kStatePaused);
    const double held = engine.Position();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(engine.Position(), held);
    engine.Play();
    EXPECT_EQ(engine.State(), kStatePlaying);
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_EQ(log.Ends(engine.Serial()), 1);
  }
  const std::vector<float> l = disk.Finish().Channel(0);
  // The pause is a run of silence. Before it the frames that would have come next fade out;
  // after it the same frames fade in again, and the two fades add up to those frames.
  std::vector<float> sound;
  size_t silentRun = 0, longestSilence = 0, pausedAt = 0;
  const std::ptrdiff_t start = tm::FirstNonSilent(l, 1e-6f);
  ASSERT_GE(start, 0);
  for (size_t i = size_t(start); i < l.size(); ++i) {
    if (l[i] == 0.0f) {
      if (++silentRun > longestSilence) {
        longestSilence = silentRun;
        pausedAt = sound.size();
      }
      continue;
    }
    silentRun = 0;
    sound.push_back(l[i]);
  }
  EXPECT_GT(longestSilence, 48000u / 5) << "the pause was heard";
  const size_t fade = card::WaveOutVoice::kEdgeFadeFrames;
  EXPECT_NEAR(sound.size(), 96000.0 + fade, 2.0);
  ASSERT_GT(pausedAt, fade);
  const double rampStep = kRampTop / (kRampSeconds * 48000);
  // The fades are smooth: no step larger than one over the whole fade makes.
  const double level = sound[pausedAt - fade];
  EXPECT_LT(tm::MaxJump(sound, pausedAt - fade, pausedAt + fade).size, 2 * level / fade);
  std::vector<float> joined(sound.begin(), sound.begin() + std::ptrdiff_t(pausedAt - fade));
  for (size_t i = 0; i < fade; ++i) joined.push_back(sound[pausedAt - fade + i] + sound[pausedAt + i]);
  joined.insert(joined.end(), sound.begin() + std::ptrdiff_t(pausedAt + fade), sound.end());
  EXPECT_LT(tm::MaxJump(joined).size, 3 * rampStep) << "the ramp runs on: nothing lost, nothing repeated";
}

// Where `heard` (what came out at 48 kHz from `at` on) sits in `decoded` (the file decoded from
// its start, at `rate`): the frame of `decoded` near `expected` whose samples, read at the 48 kHz
// pace, match best, and how far they are apart there. A lossy decoder's output carries its own
// small level and shape changes, so the landing point is read from the decoded file, not from
// the source signal's values.
struct Landing {
  std::ptrdiff_t frame = -1;
  double maxDiff = INFINITY;
};
Landing LandingIn(const std::vector<float>& heard, size_t at, const std::vector<float>& decoded, int rate,
                  std::ptrdiff_t expected, std::ptrdiff_t reach, size_t window) {
  Landing best;
  const double step = rate / 48000.0;
  const std::ptrdiff_t last = std::ptrdiff_t(decoded.size()) - std::ptrdiff_t(window * step) - 2;
  for (std::ptrdiff_t o = std::max<std::ptrdiff_t>(0, expected - reach); o <= std::min(last, expected + reach); ++o) {
    double diff = 0;
    for (size_t j = 0; j < window && diff < best.maxDiff; ++j) {
      const double x = double(o) + j * step;
      const size_t i = size_t(x);
      const double v = decoded[i] + (x - double(i)) * (decoded[i + 1] - decoded[i]);
      diff = std::max(diff, std::fabs(heard[at + j] - v));
    }
    if (diff < best.maxDiff) best = Landing{o, diff};
  }
  return best;
}

struct SeekCase {
  const char* name;
  tm::AudioFormat format;
  int rate;
  double toleranceSeconds;
};
void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }
class SeekOut : public ::testing::TestWithParam<SeekCase> {};

TEST_P(SeekOut, SettingThePositionMovesWhatIsHeard) {
  const SeekCase& k = GetParam();
  tm::TempDir dir;
  const std::string path = dir.File(std::string("ramp") + tm::Extension(k.format));
  tm::WriteAudio(path, tm::Ramp(0, kRampTop, kRampSeconds, k.rate, 2), k.format);
  const std::vector<float> decoded = tm::DecodeAudio(path).Channel(0);
  DiskCard disk(dir);
  const double target = 1.5;
  double before = 0;
  {
    EventLog log;
    MediaEngine engine(log.Poster(), disk.card);
    ASSERT_TRUE(engine.Open(path));
    // Early, while the decoder has the ring nearly full: the new sound must not wait for room.
    ASSERT_TRUE(WaitUntil([&] { return engine.Position() > 0.02; }));
    before = engine.Position();
    engine.Seek(target);
    EXPECT_DOUBLE_EQ(engine.Position(), target);
    ASSERT_TRUE(WaitUntil([&] { return engine.Position() > target + 0.1; }));
    EXPECT_LT(engine.Position(), target + 0.3);
    ASSERT_TRUE(log.WaitForEnd());
  }
  const std::vector<float> l = disk.Finish().Channel(0);
  const std::ptrdiff_t start = tm::FirstNonSilent(l, 1e-6f);
  ASSERT_GE(start, 0);
  // The old sound fades out and the new one fades in after it, from its first frame. A step far
  // larger than the ramp's own lies inside the fade-in; the two fades meet where the output is
  // nearest to silence.
  const size_t fade = card::WaveOutVoice::kEdgeFadeFrames;
  size_t inFade = 0;
  for (size_t i = size_t(start) + 2 * fade + 480; i < l.size(); ++i) {
    if (l[i] - l[i - 1] > 0.002f) {
      inFade = i;
      break;
    }
  }
  ASSERT_GT(inFade, 0u) << "no seek heard";
  size_t jump = inFade;
  for (size_t i = inFade - fade; i < inFade; ++i) {
    if (std::fabs(l[i]) < std::fabs(l[jump - 1])) jump = i + 1;
  }
  const size_t window = 2400;
  ASSERT_LE(jump + fade + window, l.size());
  const std::ptrdiff_t expected = std::llround(target * k.rate);
  const double step = k.rate / 48000.0;
  const std::ptrdiff_t fadeFrames = std::llround(fade * step);
  const Landing landed = LandingIn(l, jump + fade, decoded, k.rate, expected + fadeFrames, k.rate / 10, window);
  ASSERT_GE(landed.frame, 0);
  // What follows the fade is the file's own sound, and the fade began at the target.
  EXPECT_LT(landed.maxDiff, k.rate == 48000 ? 1e-4 : 1e-3);
  const std::ptrdiff_t began = landed.frame - fadeFrames;
  EXPECT_NEAR(double(began - expected) / k.rate, 0.0, k.toleranceSeconds)
      << "landed " << began - expected << " frames from the target";
  // No silence before the new sound: the old one runs right up to it.
  const size_t gap = size_t(std::find(l.begin() + start + 480, l.begin() + std::ptrdiff_t(jump), 0.0f) - l.begin());
  EXPECT_EQ(gap, jump) << "silence from frame " << gap << " to the new sound at frame " << jump;
  // The seek is heard within 50 ms: the old sound goes on at most that far past the position
  // the engine reported when it was asked. The thread checker slows the decoder several times
  // over; there the bound only says the new sound comes within a few device blocks.
#if defined(__SANITIZE_THREAD__)
  const double heardWithin = 0.15;
#else
  const double heardWithin = 0.05;
#endif
  const double lastOld = l[jump - fade - 1] / kRampTop * kRampSeconds;  // the last at full level
  EXPECT_LT(lastOld - before, heardWithin) << "old sound heard " << lastOld - before << " s after the seek";
  EXPECT_GT(lastOld - before, -0.01) << "old sound cut before the reported position";
}

INSTANTIATE_TEST_SUITE_P(Formats, SeekOut,
                         ::testing::Values(SeekCase{"wav", tm::AudioFormat::kWavFloat, 48000, 0.0005},
                                           SeekCase{"flac", tm::AudioFormat::kFlac, 48000, 0.0005},
                                           SeekCase{"mp3", tm::AudioFormat::kMp3, 48000, 0.0005},
                                           SeekCase{"mp3_44k_resampled", tm::AudioFormat::kMp3, 44100, 0.0005}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoundOutProbe, MeasuringMakesNoSound) {
  tm::TempDir dir;
  const std::string path = dir.File("in.mp3");
  tm::WriteAudio(path, tm::Sine(440, 0.5, 0.5, 44100, 2), tm::AudioFormat::kMp3);
  tm::DiskAudioOutput out(dir.File("out.raw"));
  EventLog log;
  {
    MediaEngine probe(log.Poster());  // no card given: it would take the program-wide one
    probe.SetAutoStart(false);
    ASSERT_TRUE(probe.Open(path));
    EXPECT_NEAR(probe.Duration(), 0.5, 0.05);
    EXPECT_EQ(probe.State(), kStateStopped);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(probe.State(), kStateStopped);
  }
  EXPECT_EQ(log.Ends(), 0);
  EXPECT_TRUE(out.Read(48000).samples.empty()) << "the device was never opened";
}

}  // namespace
}  // namespace quimbo::media::test
