// The card's effect stages on sample buffers: what each does to the sound, that off means
// untouched, that a control change takes effect soon and never steps the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/card/dsp_environment.h"
#include "platform/card/dsp_key.h"
#include "platform/card/dsp_voice.h"
#include "test_media.h"

namespace quimbo::card {
namespace {

using testmedia::Audio;
constexpr int kRate = 48000;

// Runs `audio` (stereo) through `stage` in blocks of `block` frames, calling `between(frame)`
// before each block.
template <typename Between>
Audio Through(DspStage& stage, Audio audio, Between between, int block = 480) {
  // The last block is shorter when the length is not a multiple of `block`, so no frame is skipped
  // or read past the end.
  for (size_t at = 0; at < audio.Frames(); at += block) {
    // `between` sees block starts only. A test that switches a control on `at == some frame` needs
    // that frame on a multiple of `block`, or the switch never happens: 0.3 s is frame 14400, the
    // start of block 30 at 480 frames.
    between(at);
    const int n = static_cast<int>(std::min<size_t>(block, audio.Frames() - at));
    stage.Process(audio.samples.data() + at * 2, n);
  }
  return audio;
}
Audio Through(DspStage& stage, const Audio& audio) {
  // The other overload takes its audio by value, so the stage works on a copy and the caller's
  // input stays as it was for comparing.
  return Through(stage, audio, [](size_t) {});
}

// Counts frames, not samples: the buffers are interleaved stereo, so an index into `samples` is
// twice this. 0.15 s is frame 7200, sample 14400.
size_t Frames(double seconds) { return static_cast<size_t>(seconds * kRate); }

// ---- Voice suppression -------------------------------------------------------------------------

struct VoiceCase {
  const char* name;
  double leftHz, leftAmp, rightHz, rightAmp;
  // -30 dB leaves about 3% of the amplitude, so a 0.5 tone must fall below 0.016.
  double minDb, maxDb;  // change of the left side's level
};
// googletest finds this by overload and prints the case's name when a test fails, instead of the
// struct's raw bytes.
void PrintTo(const VoiceCase& c, std::ostream* os) { *os << c.name; }

class VoiceSuppression : public testing::TestWithParam<VoiceCase> {};

TEST_P(VoiceSuppression, ChangesTheLeftLevelAsExpected) {
  const VoiceCase& c = GetParam();
  VoiceStage stage;
  stage.Configure(kRate, 2);
  stage.SetEnabled(true);
  stage.Flush();
  const Audio in = testmedia::StereoSine(c.leftHz, c.leftAmp, c.rightHz, c.rightAmp, 1.0, kRate);
  const Audio out = Through(stage, in);
  // The first 0.3 s is left out of both levels, so settling at the start does not count.
  const size_t from = Frames(0.3);
  const double change = testmedia::LevelDb(out.Channel(0), from) - testmedia::LevelDb(in.Channel(0), from);
  EXPECT_GE(change, c.minDb);
  EXPECT_LE(change, c.maxDb);
}

// Only what is equal on both sides and above the bass has to go. The one-sided tone and the 80 Hz
// tone guard against a stage that simply turns everything down.
INSTANTIATE_TEST_SUITE_P(
    Tones, VoiceSuppression,
    testing::Values(VoiceCase{"centred_1kHz_goes", 1000, 0.5, 1000, 0.5, -200, -30},
                    VoiceCase{"left_only_1kHz_stays", 1000, 0.5, 1000, 0.0, -1, 1},
                    VoiceCase{"centred_80Hz_bass_stays", 80, 0.5, 80, 0.5, -3, 3},
                    VoiceCase{"centred_5kHz_goes", 5000, 0.5, 5000, 0.5, -200, -30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VoiceSuppressionSwitch, OffLeavesTheSoundUntouchedAndSwitchingNeverSteps) {
  VoiceStage stage;
  stage.Configure(kRate, 2);
  const Audio in = testmedia::Sine(1000, 0.5, 1.0, kRate, 2);
  // Nothing has called SetEnabled yet, so this also pins off as the state after Configure, and
  // equal samples mean no delay either.
  EXPECT_EQ(Through(stage, in).samples, in.samples) << "off is the dry signal bit for bit";

  const size_t on = Frames(0.3), off = Frames(0.6);
  const Audio out = Through(stage, in, [&](size_t at) {
    if (at == on) stage.SetEnabled(true);
    if (at == off) stage.SetEnabled(false);
  });
  // A 0.5 sine at 1 kHz moves at most 2 * 0.5 * sin(pi * 1000 / 48000) = 0.065 between
  // neighbouring frames. A hard cut near a crest would jump by up to 0.5.
  const double bound = testmedia::SineMaxStep(1000, 0.5, kRate) * 1.05;
  EXPECT_LE(testmedia::MaxJump(out.Channel(0)).size, bound);
  // Heard within 150 ms: gone 150 ms after on, back 150 ms after off.
  EXPECT_LT(testmedia::LevelDb(out.Channel(0), on + Frames(0.15), off) - testmedia::LevelDb(in.Channel(0)), -30);
  // Exact equality demands that the fade has ended by then; one that only creeps towards the dry
  // signal would fail.
  EXPECT_EQ(std::vector<float>(out.samples.begin() + 2 * (off + Frames(0.15)), out.samples.end()),
            std::vector<float>(in.samples.begin() + 2 * (off + Frames(0.15)), in.samples.end()));
}

// ---- Key shift ---------------------------------------------------------------------------------

struct KeyCase {
  int steps;
  // 440 Hz times 2^(steps/12): four steps up give 440 * 1.2599 = 554.37.
  double expectHz;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.steps; }

class KeyShift : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyShift, MovesThePitchAndKeepsTheLength) {
  const KeyCase& c = GetParam();
  KeyStage stage;
  stage.Configure(kRate, 2);
  stage.SetSemitones(c.steps);
  stage.Flush();
  ASSERT_GT(stage.LatencyFrames(), 0);
  std::printf("key delay %lld frames\n", static_cast<long long>(stage.LatencyFrames()));
  // The check above for a delay over zero matters here too: Frames() is unsigned, and a negative
  // delay would compare as a huge number.
  ASSERT_LT(stage.LatencyFrames(), Frames(0.13)) << "a change must be heard within 150 ms";
  // 3 s of tone with soft edges, then silence for the delayed end to come out.
  Audio in = testmedia::FadeEdges(testmedia::Sine(440, 0.5, 3.0, kRate, 2), 0.005);
  in = testmedia::Concat(in, testmedia::Silence(0.5, kRate, 2));
  const Audio out = Through(stage, in);
  const std::vector<float> left = out.Channel(0);
  const double hz = testmedia::EstimateFrequency(left, kRate, Frames(0.5), Frames(2.5));
  // 0.3% is about 5 cents, far less than the 5.9% between neighbouring semitones.
  EXPECT_NEAR(hz, c.expectHz, c.expectHz * 0.003);
  // The sound comes out late by the stage's reported delay, and lasts as long as it went in.
  const auto onset = testmedia::FirstNonSilent(left, 0.01f);
  std::vector<float> reversed(left.rbegin(), left.rend());
  // The quiet frames counted from the back, taken off the size, give the index just past the last
  // audible frame.
  const auto end = static_cast<std::ptrdiff_t>(left.size()) - testmedia::FirstNonSilent(reversed, 0.01f);
  EXPECT_NEAR(double(onset), double(stage.LatencyFrames()), Frames(0.01));
  // Resampling alone would fail here: four steps up would shorten 3 s to 3 / 1.26 = 2.38 s.
  EXPECT_NEAR(double(end - onset) / kRate, 3.0, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Steps, KeyShift,
                         testing::Values(KeyCase{4, 554.37}, KeyCase{-4, 349.23}, KeyCase{1, 466.16},
                                         KeyCase{-1, 415.30}),
                         [](const auto& info) {
                           // googletest allows no '-' in a test name, so the sign is spelled out.
                           return (info.param.steps < 0 ? "minus" : "plus") + std::to_string(std::abs(info.param.steps));
                         });

TEST(KeyShiftChange, ZeroIsUntouchedAndAChangeIsHeardSoonWithoutAStep) {
  KeyStage stage;
  stage.Configure(kRate, 2);
  const Audio in = testmedia::Sine(440, 0.5, 2.0, kRate, 2);
  EXPECT_EQ(Through(stage, in).samples, in.samples) << "step 0 is the dry signal bit for bit";
  EXPECT_EQ(stage.LatencyFrames(), 0);

  const size_t up = Frames(0.5), more = Frames(1.0), back = Frames(1.5);
  // The stage is not flushed between changes: each one lands in a sounding tone, and each pitch is
  // read from 150 ms after its change.
  const Audio out = Through(stage, in, [&](size_t at) {
    if (at == up) stage.SetSemitones(4);
    if (at == more) stage.SetSemitones(-2);
    if (at == back) stage.SetSemitones(0);
  });
  const std::vector<float> left = out.Channel(0);
  const auto window = Frames(0.15);
  EXPECT_NEAR(testmedia::EstimateFrequency(left, kRate, up + window, more), 554.37, 554.37 * 0.003);
  EXPECT_NEAR(testmedia::EstimateFrequency(left, kRate, more + window, back), 392.0, 392.0 * 0.003);
  EXPECT_NEAR(testmedia::EstimateFrequency(left, kRate, back + window), 440.0, 440.0 * 0.003);
  // The bound uses the highest of the pitches played, as the steepest: about 0.036 a frame, 0.040
  // with the margin.
  EXPECT_LE(testmedia::MaxJump(left).size, testmedia::SineMaxStep(554.37, 0.5, kRate) * 1.1);
}

// ---- Environment -------------------------------------------------------------------------------

// RT60 from the backward-integrated energy of the tail (Schroeder), fitted from -5 dB to -25 dB.
double Rt60(const std::vector<float>& x, size_t from) {
  // One entry more than there are frames, so the sum below can start from a zero past the end.
  // `from` must not exceed the size.
  std::vector<double> energy(x.size() - from + 1, 0.0);
  // Each entry holds the energy from its frame to the end, so the curve never rises, and noise in
  // the tail cannot cross a level twice.
  for (size_t i = x.size(); i-- > from;) energy[i - from] = energy[i - from + 1] + double(x[i]) * x[i];
  const double total = energy[0];
  size_t a = 0, b = 0;
  for (size_t i = 0; i < energy.size(); ++i) {
    // The tiny addend keeps the logarithm finite at the closing zero entry.
    const double db = 10 * std::log10(energy[i] / total + 1e-300);
    // 0 can stand for "not found yet" because entry 0 is the total itself, at 0 dB.
    if (!a && db <= -5) a = i;
    if (!b && db <= -25) {
      b = i;
      break;
    }
  }
  // A silent input ends here: 0 / 0 is NaN, which passes neither comparison.
  if (!a || !b) return 0;
  // The fit spans 20 dB, a third of the 60 wanted: 16000 frames between the marks make 1.0 s.
  return 3.0 * double(b - a) / kRate;
}

Audio NoiseBurst(double seconds, double total) {
  Audio a = testmedia::Silence(total, kRate, 2);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-0.5f, 0.5f);
  // One draw goes to both sides, and the fixed seed gives every room the same burst. `seconds`
  // must not exceed `total`.
  for (size_t i = 0; i < Frames(seconds); ++i) a.samples[2 * i] = a.samples[2 * i + 1] = d(rng);
  return a;
}

TEST(Environment, EachRoomLeavesATailPubShortestStadiumLongest) {
  const Audio in = NoiseBurst(0.1, 8.0);
  // Indexed by the room's numeric value, which must stay below 4.
  double rt[4] = {};
  for (Room room : {Room::kHall, Room::kPub, Room::kStadium}) {
    EnvironmentStage stage;
    stage.Configure(kRate, 2);
    stage.SetRoom(room);
    stage.SetBypass(false);
    stage.Flush();
    const Audio out = Through(stage, in);
    // Measured from the frame where the burst ends, so that its own energy does not flatten the
    // start of the decay.
    rt[int(room)] = Rt60(out.Channel(0), Frames(0.1));
    RecordProperty("rt60_" + std::to_string(int(room)), std::to_string(rt[int(room)]));
    std::printf("RT60 room %d: %.2f s (designed %.1f s)\n", int(room), rt[int(room)], PresetOf(room).rt60Seconds);
    EXPECT_GT(testmedia::LevelDb(out.Channel(0), Frames(0.2), Frames(0.3)), -60) << "a tail after the burst";
  }
  // Only the order of the rooms and a floor for the pub are checked; the designed times are just
  // printed.
  EXPECT_GT(rt[int(Room::kPub)], 0.2);
  EXPECT_LT(rt[int(Room::kPub)], rt[int(Room::kHall)]);
  EXPECT_LT(rt[int(Room::kHall)], rt[int(Room::kStadium)]);
}

TEST(Environment, StadiumHasALateEcho) {
  EnvironmentStage stage;
  stage.Configure(kRate, 2);
  stage.SetRoom(Room::kStadium);
  stage.SetBypass(false);
  stage.Flush();
  Audio in = testmedia::Silence(1.0, kRate, 2);
  in.samples[0] = in.samples[1] = 1.0f;  // a click
  const std::vector<float> left = Through(stage, in).Channel(0);
  const size_t echo = Frames((EnvironmentStage::kEchoMs + 70.0) / 1000.0);  // after the tap the network and the echo are fed from
  // The click is 1.0, so the sample at the echo's time reads directly as a gain.
  EXPECT_NEAR(left[echo], PresetOf(Room::kStadium).echoLevel, 0.05);
}

TEST(Environment, BypassIsTheDrySignalBitForBitAndChangesNeverStep) {
  EnvironmentStage stage;
  stage.Configure(kRate, 2);
  const Audio in = testmedia::Sine(300, 0.3, 3.0, kRate, 2);
  EXPECT_EQ(Through(stage, in).samples, in.samples) << "bypassed from the start";

  const size_t on = Frames(0.5), pub = Frames(1.2), stadium = Frames(1.8), off = Frames(2.4);
  const Audio out = Through(stage, in, [&](size_t at) {
    if (at == on) stage.SetBypass(false);
    if (at == pub) stage.SetRoom(Room::kPub);
    if (at == stadium) stage.SetRoom(Room::kStadium);
    if (at == off) stage.SetBypass(true);
  });
  const std::vector<float> left = out.Channel(0);
  // The reverb of a steady tone is a tone of the same pitch: its own step is its amplitude's.
  const double ownStep = testmedia::SineMaxStep(300, testmedia::Peak(left, on + Frames(0.3), pub), kRate);
  // The allowed step comes from the level in the first room; the extra 25% leaves room for the
  // other rooms and the crossings between them.
  EXPECT_LE(testmedia::MaxJump(left, on, off + Frames(0.1)).size, ownStep * 1.25);
  EXPECT_GT(testmedia::MaxAbsDiff(out.samples, 2 * (on + Frames(0.15)), in.samples, 2 * (on + Frames(0.15)), 1000),
            0.01)
      << "heard within 150 ms";
  const size_t dry = off + Frames(0.15);
  // The reverb's tail must be gone as well as the switch finished, since any remainder would break
  // equality over the last 0.45 s.
  EXPECT_EQ(std::vector<float>(out.samples.begin() + 2 * dry, out.samples.end()),
            std::vector<float>(in.samples.begin() + 2 * dry, in.samples.end()))
      << "bypassed again: dry bit for bit";
}

}  // namespace
}  // namespace quimbo::card
