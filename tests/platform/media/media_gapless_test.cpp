// Two files that continue each other, the second queued behind the first: through the engine
// and SDL's disk driver the second's sound follows the first's last sample with nothing lost or
// inserted, and the engine moves on to the second file when its first frame is heard.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "engine_rig.h"

namespace quimbo::media::test {
namespace {

namespace tm = quimbo::testmedia;

constexpr double kHz = 440, kAmp = 0.5;

// The longest run of exact silence in x[from, to).
size_t LongestSilence(const std::vector<float>& x, size_t from, size_t to) {
  size_t run = 0, longest = 0;
  for (size_t i = from; i < to; ++i) longest = std::max(longest, run = x[i] == 0.0f ? run + 1 : 0);
  return longest;
}

int Count(const std::vector<EngineEvent>& events, EngineEvent::Kind kind) {
  return int(std::count_if(events.begin(), events.end(), [&](const EngineEvent& e) { return e.kind == kind; }));
}

struct JoinCase {
  const char* name;
  tm::AudioFormat first, second;
  int firstRate, secondRate;
  double firstSeconds;  // a whole number of the tone's periods, ending where the second begins
  double stepSlack;     // how far above the tone's own step the join may step (a lossy coder's noise)
};
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }
class GaplessJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(GaplessJoin, TheSecondFileFollowsTheLastSampleOfTheFirst) {
  const JoinCase& k = GetParam();
  tm::TempDir dir;
  const std::string a = dir.File(std::string("a") + tm::Extension(k.first));
  const std::string b = dir.File(std::string("b") + tm::Extension(k.second));
  // Both pieces start at phase 0 and the first ends after whole periods: one tone, split.
  tm::WriteAudio(a, tm::Sine(kHz, kAmp, k.firstSeconds, k.firstRate, 2), k.first);
  tm::WriteAudio(b, tm::Sine(kHz, kAmp, 1.0, k.secondRate, 2), k.second);
  const tm::Audio decodedA = tm::DecodeAudio(a), decodedB = tm::DecodeAudio(b);
  const double expected = decodedA.Seconds() + decodedB.Seconds();
  DiskCard disk(dir);
  std::vector<EngineEvent> events;
  double durationAtEnd = 0, positionAtEnd = 0;
  {
    EventLog log;
    MediaEngine engine(log.Poster(), disk.card);
    ASSERT_TRUE(engine.Open(a));
    engine.QueueNext(b);
    ASSERT_TRUE(log.WaitForEnd());
    events = log.All();
    durationAtEnd = engine.Duration();
    positionAtEnd = engine.Position();
  }
  EXPECT_EQ(Count(events, EngineEvent::Kind::kAdvance), 1);
  EXPECT_EQ(Count(events, EngineEvent::Kind::kEndOfStream), 1);
  EXPECT_NEAR(durationAtEnd, 1.0, 0.01) << "the second file is the open one at the end";
  EXPECT_NEAR(positionAtEnd, 1.0, 0.01);

  const std::vector<float> l = disk.Finish().Channel(0);
  const std::ptrdiff_t first = tm::FirstNonSilent(l, 0.0f);
  ASSERT_GE(first, 0);
  std::ptrdiff_t last = std::ptrdiff_t(l.size()) - 1;
  while (last > first && l[size_t(last)] == 0.0f) --last;
  const double heard = double(last - first + 1) / 48000;
  const size_t gap = LongestSilence(l, size_t(first), size_t(last));
  // The steps within 10 ms of the join (the files' outer ends are not this test's).
  const size_t join = size_t(first) + size_t(std::llround(k.firstSeconds * 48000));
  const tm::Jump worst = tm::MaxJump(l, join - 480, join + 480);
  // The tone's own step, or where a lossy coder's noise makes it larger, the step of the two
  // files decoded one after the other (scaled to the card's rate, as a sine's step is).
  double own = tm::SineMaxStep(kHz, kAmp, 48000);
  if (k.first == k.second && k.firstRate == k.secondRate) {
    const std::vector<float> ref = tm::Concat(decodedA, decodedB).Channel(0);
    const tm::Jump refJoin = tm::MaxJump(ref, decodedA.Frames() - 441, decodedA.Frames() + 441);
    own = std::max(own, refJoin.size * double(k.firstRate) / 48000);
  }
  std::printf("%s: heard %.5f s of %.5f, gap %zu frames, largest step at the join %.5f (the files' own %.5f)\n",
              k.name, heard, expected, gap, worst.size, own);
  // A zero crossing may be stored as an exact zero.
  EXPECT_LE(gap, 2u) << "digital silence inside the tone";
  EXPECT_NEAR(heard, expected, 4.0 / 48000) << "frames lost or inserted";
  EXPECT_LE(worst.size, own * (1 + k.stepSlack)) << "at frame " << worst.index - join << " after the join";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GaplessJoin,
    ::testing::Values(
        // FLAC's blocks are 4608 frames here: the join is inside one, and both files resample.
        JoinCase{"flac", tm::AudioFormat::kFlac, tm::AudioFormat::kFlac, 44100, 44100, 1.0, 0.01},
        // LAME's delay and padding (its info tag) trimmed at both ends of the join.
        JoinCase{"mp3", tm::AudioFormat::kMp3, tm::AudioFormat::kMp3, 44100, 44100, 1.0, 0.01},
        // Two resamplers: the first one's last output frames see no input after them.
        JoinCase{"rate_change", tm::AudioFormat::kFlac, tm::AudioFormat::kFlac, 44100, 48000, 1.0, 0.1}),
    [](const auto& info) { return std::string(info.param.name); });

// A range of a file queued (a track of a cue sheet): the next track of the same file goes on
// from the sample where the first ended, and another file's range starts at its start.
struct RangeCase {
  const char* name;
  MediaRange first, second;
  bool sameFile;
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }
class GaplessRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(GaplessRange, TheQueuedRangeFollowsTheLastSampleOfTheFirst) {
  const RangeCase& k = GetParam();
  tm::TempDir dir;
  // Two seconds of the tone, 44.1 kHz FLAC: 1 s and 0.5 s are both inside its blocks.
  const std::string album = dir.File("album.flac"), other = dir.File("other.flac");
  tm::WriteAudio(album, tm::Sine(kHz, kAmp, 2.0, 44100, 2), tm::AudioFormat::kFlac);
  tm::WriteAudio(other, tm::Sine(kHz, kAmp, 2.0, 44100, 2), tm::AudioFormat::kFlac);
  DiskCard disk(dir);
  std::vector<EngineEvent> events;
  double durationAtEnd = 0;
  {
    EventLog log;
    MediaEngine engine(log.Poster(), disk.card);
    ASSERT_TRUE(engine.Open(album, k.first));
    engine.QueueNext(k.sameFile ? album : other, k.second);
    ASSERT_TRUE(log.WaitForEnd());
    events = log.All();
    durationAtEnd = engine.Duration();
  }
  EXPECT_EQ(Count(events, EngineEvent::Kind::kAdvance), 1);
  const double secondLength = (k.second.end > 0 ? k.second.end : 2.0) - k.second.start;
  EXPECT_NEAR(durationAtEnd, secondLength, 0.01);
  const std::vector<float> l = disk.Finish().Channel(0);
  const std::ptrdiff_t first = tm::FirstNonSilent(l, 0.0f);
  ASSERT_GE(first, 0);
  std::ptrdiff_t last = std::ptrdiff_t(l.size()) - 1;
  while (last > first && l[size_t(last)] == 0.0f) --last;
  const double heard = double(last - first + 1) / 48000;
  const size_t join = size_t(first) + size_t(std::llround((k.first.end - k.first.start) * 48000));
  const tm::Jump worst = tm::MaxJump(l, join - 480, join + 480);
  const double own = tm::SineMaxStep(kHz, kAmp, 48000);
  std::printf("%s: heard %.5f s, gap %zu frames, largest step at the join %.5f (the tone's own %.5f)\n", k.name,
              heard, LongestSilence(l, size_t(first), size_t(last)), worst.size, own);
  EXPECT_LE(LongestSilence(l, size_t(first), size_t(last)), 2u);
  EXPECT_NEAR(heard, k.first.end - k.first.start + secondLength, 4.0 / 48000);
  EXPECT_LE(worst.size, own * 1.01) << "at frame " << worst.index - join << " after the join";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GaplessRange,
    ::testing::Values(RangeCase{"next_track", {0, 1.0}, {1.0, 0}, true},
                      // Starts where the tone's phase is the first range's end's.
                      RangeCase{"another_files_range", {0, 1.0}, {0.5, 1.5}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The queued file while it is decoded but not yet heard --------------------------------------

// A paused engine fills its voice: with 0.5 s heard of a 1 s file, the queued one is decoded
// behind it and not heard.
struct Queued {
  tm::TempDir dir;
  std::string a = dir.File("a.wav"), b = dir.File("b.wav"), c = dir.File("c.wav");
  tm::CapturingCard card;
  EventLog log;
  MediaEngine engine{log.Poster(), card.card};

  // Each file has a level of its own, so the output tells which were heard.
  Queued() {
    tm::WriteAudio(a, tm::Sine(kHz, 0.2, 1.0, 48000, 2), tm::AudioFormat::kWavFloat);
    tm::WriteAudio(b, tm::Sine(kHz, 0.6, 2.0, 48000, 2), tm::AudioFormat::kWavFloat);
    tm::WriteAudio(c, tm::Sine(kHz, 0.4, 0.5, 48000, 2), tm::AudioFormat::kWavFloat);
  }
  void PauseWithTheNextDecoded() {
    ASSERT_TRUE(engine.Open(a));
    engine.QueueNext(b);
    ASSERT_TRUE(WaitUntil([&] { return engine.Position() > 0.5; }));
    engine.Pause();
    ASSERT_TRUE(WaitUntil([&] { return card.card->AnyVoiceFull(); }));
  }
  int Advances() const { return Count(log.All(), EngineEvent::Kind::kAdvance); }
  // The loudest sample played: which file was heard last.
  double Peak() const { return tm::Peak(card.backend->Captured()); }
};

TEST(GaplessQueue, TheEngineMovesOnWhenTheJoinIsHeardNotWhenItIsDecoded) {
  Queued q;
  q.PauseWithTheNextDecoded();
  EXPECT_EQ(q.Advances(), 0);
  EXPECT_NEAR(q.engine.Duration(), 1.0, 0.01);
  const uint64_t before = q.engine.Serial();
  EXPECT_LT(q.Peak(), 0.3) << "only the first file heard so far";
  q.engine.Play();
  ASSERT_TRUE(WaitUntil([&] { return q.Advances() == 1; }));
  EXPECT_NEAR(q.engine.Duration(), 2.0, 0.01);
  EXPECT_LT(q.engine.Position(), 0.5);
  EXPECT_NE(q.engine.Serial(), before);
  const std::vector<EngineEvent> events = q.log.All();
  EXPECT_EQ(events.back().kind, EngineEvent::Kind::kAdvance);
  EXPECT_EQ(events.back().serial, q.engine.Serial()) << "the advance belongs to the new file's play";
  EXPECT_GT(q.Peak(), 0.5);
}

// A file shorter than the voice's ring is decoded to its end before its play has begun, and one
// joined a moment ago before its join is heard: what follows it is named only then (when the
// owner sees the play start or the advance), and still joins.
TEST(GaplessQueue, AFileDecodedToItsEndBeforeItsSuccessorIsNamedStillJoins) {
  Queued q;
  ASSERT_TRUE(q.engine.Open(q.c));
  ASSERT_TRUE(WaitUntil([&] { return q.engine.Position() > 0.1; }));
  q.engine.QueueNext(q.a);
  ASSERT_TRUE(WaitUntil([&] { return q.Advances() == 1; })) << "the short file ended alone";
  q.engine.QueueNext(q.c);  // named when the advance is seen, the short file joined behind a
  ASSERT_TRUE(WaitUntil([&] { return q.Advances() == 2; }));
  q.engine.QueueNext(q.b);  // and again behind the short one, named at its advance
  ASSERT_TRUE(WaitUntil([&] { return q.Advances() == 3; })) << "the join after a short joined file";
  EXPECT_NEAR(q.engine.Duration(), 2.0, 0.01);
  EXPECT_EQ(Count(q.log.All(), EngineEvent::Kind::kEndOfStream), 0);
}

struct DropCase {
  const char* name;
  std::function<void(Queued&)> act;  // while paused with the queued file decoded
  double loudest;                     // the level of the loudest file heard
  int advances;                      // joins heard
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }
class GaplessDrop : public ::testing::TestWithParam<DropCase> {};

// Stop, a pick, or naming no file or another drop the queued one; a seek in the file heard keeps it.
TEST_P(GaplessDrop, TheQueuedFileIsHeardOnlyWhenItStaysQueued) {
  const DropCase& k = GetParam();
  Queued q;
  q.PauseWithTheNextDecoded();
  k.act(q);
  q.engine.Play();
  ASSERT_TRUE(q.log.WaitForEnd());
  EXPECT_NEAR(q.Peak(), k.loudest, 0.01);
  EXPECT_EQ(q.Advances(), k.advances);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GaplessDrop,
    ::testing::Values(DropCase{"stop", [](Queued& q) { q.engine.Stop(); }, 0.2, 0},
                      DropCase{"none", [](Queued& q) { q.engine.QueueNext(""); }, 0.2, 0},
                      DropCase{"pick", [](Queued& q) { ASSERT_TRUE(q.engine.Open(q.c)); }, 0.4, 0},
                      DropCase{"another", [](Queued& q) { q.engine.QueueNext(q.c); }, 0.4, 1},
                      DropCase{"seek", [](Queued& q) { q.engine.Seek(0.9); }, 0.6, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quimbo::media::test
