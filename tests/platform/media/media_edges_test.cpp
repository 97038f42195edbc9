// The edges of what is heard, through the engine and SDL's disk driver: a seek, a pause, a resume
// and a stop on a steady tone fade instead of cutting, so no sample steps further from the last
// than the tone itself does.
#include <algorithm>
#include <cstdio>
#include <functional>

#include "engine_rig.h"

namespace quimbo::media::test {
namespace {

namespace tm = quimbo::testmedia;

struct EdgeCase {
  const char* name;
  std::function<void(MediaEngine&, const std::string&)> act;  // while the tone (at the path) plays
  bool toTheEnd;                          // plays on to the end afterwards
  bool breaks;                            // a pause inside, else the tone is cut short
  bool restarts = false;                  // the tone starts again from its beginning
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }
class EdgeOut : public ::testing::TestWithParam<EdgeCase> {};

// The longest run of exact silence in x[from, to).
size_t LongestSilence(const std::vector<float>& x, size_t from, size_t to) {
  size_t run = 0, longest = 0;
  for (size_t i = from; i < to; ++i) longest = std::max(longest, run = x[i] == 0.0f ? run + 1 : 0);
  return longest;
}

TEST_P(EdgeOut, NoStepLargerThanTheTonesOwn) {
  const EdgeCase& k = GetParam();
  tm::TempDir dir;
  const double hz = 1000, amp = 0.5, seconds = 2.0;
  const std::string path = dir.File("tone.wav");
  tm::WriteAudio(path, tm::FadeEdges(tm::Sine(hz, amp, seconds, 48000, 2), 0.01), tm::AudioFormat::kWavFloat);
  DiskCard disk(dir);
  {
    EventLog log;
    MediaEngine engine(log.Poster(), disk.card);
    ASSERT_TRUE(engine.Open(path));
    ASSERT_TRUE(WaitUntil([&] { return engine.Position() > 0.4; }));
    k.act(engine, path);
    if (k.toTheEnd) {
      ASSERT_TRUE(log.WaitForEnd());
    } else {
      std::this_thread::sleep_for(300ms);
      EXPECT_EQ(log.Ends(), 0);
    }
  }
  const std::vector<float> l = disk.Finish().Channel(0);
  const std::ptrdiff_t first = tm::FirstNonSilent(l, 0.0f);
  ASSERT_GE(first, 0);
  std::ptrdiff_t last = std::ptrdiff_t(l.size()) - 1;
  while (last > first && l[size_t(last)] == 0.0f) --last;
  const double heard = double(last - first) / 48000;
  // The edge happened: the tone was broken by a pause, or cut short by a stop or a skip ahead.
  if (k.restarts) {
    EXPECT_GT(heard, seconds + 0.2);
  } else if (k.breaks) {
    EXPECT_GT(LongestSilence(l, size_t(first), size_t(last)), 9600u);
    EXPECT_GT(heard, seconds + 0.2);
  } else {
    EXPECT_LT(heard, seconds - 0.5);
  }
  const tm::Jump worst = tm::MaxJump(l);
  const double own = tm::SineMaxStep(hz, amp, 48000);
  std::printf("%s: largest step %.5f, the tone's own %.5f\n", k.name, worst.size, own);
  EXPECT_LE(worst.size, own * 1.001) << "at frame " << worst.index;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, EdgeOut,
    ::testing::Values(EdgeCase{"seek", [](MediaEngine& e, const std::string&) { e.Seek(1.2317); }, true, false},
                      EdgeCase{"pause", [](MediaEngine& e, const std::string&) { e.Pause(); }, false, false},
                      EdgeCase{"resume",
                               [](MediaEngine& e, const std::string&) {
                                 e.Pause();
                                 std::this_thread::sleep_for(300ms);
                                 e.Play();
                               },
                               true, true},
                      EdgeCase{"stop", [](MediaEngine& e, const std::string&) { e.Stop(); }, false, false},
                      // As the Stop key does it: the position goes back to the start.
                      EdgeCase{"stop_to_start",
                               [](MediaEngine& e, const std::string&) {
                                 e.Stop();
                                 e.Seek(0);
                               },
                               false, false},
                      // Another file while it plays (here the same again, which fades in by itself).
                      EdgeCase{"pick", [](MediaEngine& e, const std::string& p) { ASSERT_TRUE(e.Open(p)); }, true,
                               false, true},
                      // Another file that turns out unplayable: nothing follows the fade.
                      EdgeCase{"pick_unplayable",
                               [](MediaEngine& e, const std::string& p) { EXPECT_FALSE(e.Open(p + ".missing")); },
                               false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quimbo::media::test
