// The wave-out voice driven directly as producer and consumer, on one thread so every
// interleaving is chosen by the test.
#include "platform/card/wave_out_voice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <future>
#include <numbers>
#include <vector>

namespace quimbo::card {
namespace {

// Stereo frames whose left sample is the frame number and right sample its negative.
std::vector<float> Numbered(int first, int count) {
  std::vector<float> v;
  for (int i = 0; i < count; ++i) {
    v.push_back(float(first + i));
    v.push_back(-float(first + i));
  }
  return v;
}

std::vector<float> Render(WaveOutVoice& voice, int frames, int64_t latency = 0) {
  std::vector<float> out(static_cast<size_t>(frames) * 2, 0.0f);
  voice.Consume(out.data(), frames, latency);
  return out;
}

TEST(WaveOutVoice, DeliversFramesInOrderAcrossWrapsWithOddBlockSizes) {
  WaveOutVoice voice(2048);
  voice.Begin(NewSegmentEpoch(), 0);
  voice.SetRunning(true);
  const int total = 20000;
  const int writeSizes[] = {700, 333, 1024, 5, 512};
  const int readSizes[] = {256, 97, 1000, 3};
  int written = 0;
  std::vector<float> heard;  // non-padding frames, left channel
  for (int round = 0; heard.size() < size_t(total) && round < 100000; ++round) {
    if (written < total) {
      const int n = std::min(writeSizes[round % 5], total - written);
      const std::vector<float> chunk = Numbered(written + 1, n);
      written += voice.Write(chunk.data(), n);
      if (written == total) voice.EndOfData();
    }
    const int n = readSizes[round % 4];
    const std::vector<float> out = Render(voice, n);
    for (int i = 0; i < n; ++i) {
      if (out[2 * i] == 0.0f) continue;  // silence padded while buffering
      ASSERT_EQ(out[2 * i + 1], -out[2 * i]);
      heard.push_back(out[2 * i]);
    }
  }
  ASSERT_EQ(heard.size(), size_t(total));
  for (int i = 0; i < total; ++i) ASSERT_EQ(heard[i], float(i + 1)) << "frame " << i;
  EXPECT_EQ(voice.HeardFrames(), total);
}

TEST(WaveOutVoice, NewSegmentDropsUnplayedFramesAndRebasesThePosition) {
  WaveOutVoice voice(4096);
  voice.Begin(NewSegmentEpoch(), 0);
  voice.SetRunning(true);
  const std::vector<float> old = Numbered(1, 4096);
  ASSERT_EQ(voice.Write(old.data(), 4096), 4096);
  Render(voice, 100);
  EXPECT_EQ(voice.HeardFrames(), 100);

  const uint64_t epoch = NewSegmentEpoch();
  voice.Begin(epoch, 48000);
  // Until the consumer takes the new segment over it has the reserve and the 100 played frames.
  const int fade = WaveOutVoice::kEdgeFadeFrames;
  const int n = 100 + fade;
  const std::vector<float> fresh = Numbered(50000, n);
  ASSERT_EQ(voice.Write(fresh.data(), n), n);
  EXPECT_NE(voice.AppliedEpoch(), epoch);
  voice.EndOfData();
  const std::vector<float> out = Render(voice, fade + n);
  EXPECT_EQ(voice.AppliedEpoch(), epoch);
  // The old sound from frame 101 on fades out, then the new one fades in from its first frame.
  double share = 1;
  for (int i = 0; i < fade; ++i) {
    const double next = out[2 * i] / (101.0 + i);
    ASSERT_LT(next, share) << i;
    ASSERT_GT(next, 0.0) << i;
    share = next;
  }
  share = 0;
  for (int i = 0; i < fade; ++i) {
    const double next = out[2 * (fade + i)] / (50000.0 + i);
    ASSERT_GT(next, share) << i;
    ASSERT_LT(next, 1.0) << i;
    share = next;
  }
  EXPECT_EQ(out[2 * 2 * fade], 50000.0f + fade) << "old frames must not be heard after the fade";
  EXPECT_EQ(out[2 * (fade + n - 1)], 50000.0f + n - 1);
  EXPECT_EQ(voice.HeardFrames(), 48000 + n);
  EXPECT_EQ(voice.Free(), voice.Capacity());
}

TEST(WaveOutVoice, PositionLagsByTheDeviceLatencyAndEndsWhenTheTailIsOut) {
  WaveOutVoice voice(8192);
  const uint64_t epoch = NewSegmentEpoch();
  voice.Begin(epoch, 0);
  voice.SetRunning(true);
  const std::vector<float> data = Numbered(1, 5000);
  voice.Write(data.data(), 5000);
  voice.EndOfData();
  const int64_t latency = 1024;
  Render(voice, 4000, latency);
  EXPECT_EQ(voice.HeardFrames(), 4000 - latency);
  Render(voice, 1000, latency);  // all handed over; the device still holds the last 1024
  EXPECT_EQ(voice.HeardFrames(), 5000 - latency);
  EXPECT_NE(voice.DrainedEpoch(), epoch);
  Render(voice, 512, latency);
  EXPECT_NE(voice.DrainedEpoch(), epoch);
  Render(voice, 512, latency);
  EXPECT_EQ(voice.DrainedEpoch(), epoch);
  EXPECT_EQ(voice.HeardFrames(), 5000);
}

TEST(WaveOutVoice, StoppedVoiceHoldsItsPositionAndGainRampsWithoutAJump) {
  WaveOutVoice voice(8192);
  voice.Begin(NewSegmentEpoch(), 0);
  std::vector<float> ones(2 * 8000, 1.0f);
  voice.Write(ones.data(), 8000);
  Render(voice, 512);
  EXPECT_EQ(voice.HeardFrames(), 0) << "not running: nothing consumed";
  voice.SetRunning(true);
  Render(voice, 512);
  EXPECT_EQ(voice.HeardFrames(), 512);
  voice.SetGain(0.0f);
  const std::vector<float> fade = Render(voice, 512);
  for (int i = 1; i < 512; ++i) ASSERT_LE(fade[2 * i], fade[2 * (i - 1)]);
  EXPECT_LT(fade[2 * 511], 0.01f);
  EXPECT_GT(fade[0], 0.99f);
  const std::vector<float> silent = Render(voice, 512);
  EXPECT_EQ(silent[0], 0.0f);
  EXPECT_EQ(voice.HeardFrames(), 1536);
}


// Which frames of `out` (left channel) are exactly silent.
size_t SilentFrames(const std::vector<float>& out) {
  size_t n = 0;
  for (size_t i = 0; i < out.size(); i += 2) n += out[i] == 0.0f;
  return n;
}

TEST(WaveOutVoice, SeekOverAFullRingIsHeardInTheBlockItIsPrimedWithNoSilence) {
  WaveOutVoice voice(8192);
  voice.Begin(NewSegmentEpoch(), 0);
  voice.SetRunning(true);
  const std::vector<float> old = Numbered(1, voice.Capacity());
  ASSERT_EQ(voice.Write(old.data(), voice.Capacity()), voice.Capacity());
  EXPECT_EQ(voice.Free(), 0) << "steady play leaves the reserve alone";
  Render(voice, 512);

  const uint64_t epoch = NewSegmentEpoch();
  voice.Begin(epoch, 100000);
  ASSERT_GE(voice.Free(), voice.PrimeFrames()) << "the new segment can be primed at once";
  const std::vector<float> fresh = Numbered(200001, voice.PrimeFrames());
  ASSERT_EQ(voice.Write(fresh.data(), voice.PrimeFrames() - 1), voice.PrimeFrames() - 1);
  // Not primed yet: the old sound goes on where it was, no silence.
  std::vector<float> out = Render(voice, 512);
  EXPECT_EQ(out[0], 513.0f);
  EXPECT_EQ(out[2 * 511], 1024.0f);
  EXPECT_NE(voice.AppliedEpoch(), epoch);
  // Primed: the next block is all new sound (fading in over the old from its first frame), and
  // the position is the new segment's.
  ASSERT_EQ(voice.Write(fresh.data() + 2 * (voice.PrimeFrames() - 1), 1), 1);
  out = Render(voice, 512);
  EXPECT_EQ(voice.AppliedEpoch(), epoch);
  const int fade = WaveOutVoice::kEdgeFadeFrames;
  EXPECT_LT(out[0], 1025.0f) << "the old sound fading out";
  EXPECT_GT(out[0], 1000.0f);
  EXPECT_LT(out[2 * fade], 200.0f) << "the new sound fading in";
  EXPECT_GT(out[2 * fade], 0.0f);
  EXPECT_EQ(out[2 * 2 * fade], 200001.0f + fade);
  EXPECT_EQ(out[2 * 511], 200001.0f + 511 - fade);
  EXPECT_EQ(voice.HeardFrames(), 100000 + 512 - fade);
  EXPECT_EQ(voice.Free(), voice.Capacity() - (voice.PrimeFrames() - (512 - fade)));
}

TEST(WaveOutVoice, ARingLeftFullByOneSegmentNeverBlocksTheNext) {
  // Paused with everything written, seeked (the new segment fills the reserve), then given to
  // the next stream: the ring is full of frames nobody will hear.
  WaveOutVoice voice(4096);
  voice.Begin(NewSegmentEpoch(), 0);
  std::vector<float> filler = Numbered(1, voice.Capacity());
  voice.Write(filler.data(), voice.Capacity());
  voice.Begin(NewSegmentEpoch(), 0);
  voice.Write(filler.data(), voice.Capacity());
  const uint64_t epoch = NewSegmentEpoch();
  voice.Begin(epoch, 0);
  ASSERT_EQ(voice.Free(), 0);
  EXPECT_FALSE(voice.Ready()) << "not running";
  voice.SetRunning(true);
  EXPECT_TRUE(voice.Ready()) << "an unpaced device must render to free the ring";
  const std::vector<float> out = Render(voice, 256);
  EXPECT_EQ(SilentFrames(out), 256u) << "none of the old frames is heard";
  EXPECT_EQ(voice.AppliedEpoch(), epoch);
  EXPECT_EQ(voice.Free(), voice.Capacity());
  const std::vector<float> fresh = Numbered(7, voice.PrimeFrames());
  voice.Write(fresh.data(), voice.PrimeFrames());
  EXPECT_TRUE(voice.Ready());
  EXPECT_EQ(Render(voice, 256)[0], 7.0f);
}

// The producer's waits end when the consumer makes the room or the drain, or when a command
// wakes it; each case is set up so that the wait cannot end by itself.
struct WakeCase {
  const char* name;
  bool drain;                                  // waits for the drain, else for room
  std::function<void(WaveOutVoice&)> setup;    // the producer, before it waits
  std::function<void(WaveOutVoice&)> release;  // the consumer or a command, meanwhile
  bool satisfied;                              // the wait ends with its condition met
};
void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }
class WaveOutVoiceWake : public ::testing::TestWithParam<WakeCase> {};

TEST_P(WaveOutVoiceWake, EndsTheProducersWait) {
  const WakeCase& k = GetParam();
  WaveOutVoice voice(4096);
  const uint64_t epoch = NewSegmentEpoch();
  voice.Begin(epoch, 0);
  voice.SetRunning(true);
  const std::vector<float> data = Numbered(1, voice.Capacity());
  ASSERT_EQ(voice.Write(data.data(), voice.Capacity()), voice.Capacity());
  Render(voice, 1);  // the segment is taken over
  if (k.drain) voice.EndOfData();
  if (k.setup) k.setup(voice);
  std::promise<void> started;
  auto result = std::async(std::launch::async, [&] {
    started.set_value();
    return k.drain ? voice.WaitForDrain(epoch) : voice.WaitForRoom(voice.Capacity() / 2);
  });
  started.get_future().wait();
  k.release(voice);
  const bool ended = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  if (!ended) voice.Wake();  // let the waiter go before failing
  ASSERT_TRUE(ended) << "the wait never ended";
  EXPECT_EQ(result.get(), k.satisfied);
}

void FillUp(WaveOutVoice& v) {
  const std::vector<float> more = Numbered(1, v.Capacity());
  while (v.Write(more.data(), v.Capacity()) > 0) {
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveOutVoiceWake,
    ::testing::Values(
        WakeCase{"room_played", false, nullptr, [](WaveOutVoice& v) { Render(v, v.Capacity() / 2); }, true},
        // A new segment primed in the reserve, waiting for the switch to free the old frames.
        WakeCase{"room_switch", false,
                 [](WaveOutVoice& v) {
                   v.Begin(NewSegmentEpoch(), 0);
                   FillUp(v);
                 },
                 // Past the old sound's fade-out, into the new sound.
                 [](WaveOutVoice& v) { Render(v, WaveOutVoice::kEdgeFadeFrames + 16); }, true},
        WakeCase{"drained", true, nullptr, [](WaveOutVoice& v) { Render(v, v.Capacity() + 64); }, true},
        WakeCase{"command", false, nullptr, [](WaveOutVoice& v) { v.Wake(); }, false},
        WakeCase{"command_drain", true, nullptr, [](WaveOutVoice& v) { v.Wake(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });


// ---- Edges: a seek, a stop and a restart fade instead of cutting ------------------------------

// A sine as a stream: frame n of it is Tone(n) on both sides, so any frame heard tells where in
// the stream it came from.
constexpr double kToneHz = 1000, kToneAmp = 0.5;
float Tone(int64_t n) { return static_cast<float>(kToneAmp * std::sin(2 * std::numbers::pi * kToneHz * double(n) / 48000)); }

// Keeps the voice full of the stream from frame `next` on.
struct ToneFeed {
  WaveOutVoice& voice;
  int64_t next = 0;
  void Fill() {
    std::vector<float> chunk(2 * 512);
    while (voice.Free() > 0) {
      const int n = std::min(512, voice.Free());
      for (int i = 0; i < n; ++i) chunk[2 * i] = chunk[2 * i + 1] = Tone(next + i);
      next += voice.Write(chunk.data(), n);
    }
  }
  void Seek(int64_t to) {
    voice.Begin(NewSegmentEpoch(), to);
    next = to;
  }
};

struct EdgeCase {
  const char* name;
  // At block `block` of the play: what happens.
  std::function<void(ToneFeed&, int block)> act;
  int edgeBlock;    // the block the new sound starts in; -1: none comes
  int64_t startsAt;  // the stream frame it starts with
  int holdsFrom;     // from this block on the position holds; -1: it moves
  bool silentAtEnd;
  bool freshStart = false;  // another stream: unchanged from its very first frame
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }
class WaveOutVoiceEdges : public ::testing::TestWithParam<EdgeCase> {};

constexpr int kEdgeBlock = 512;
constexpr int64_t kSeekTo = 48000 + 17;  // another phase of the tone

TEST_P(WaveOutVoiceEdges, NoStepLargerThanTheTonesOwnAndTheNewSoundStartsAtItsFrame) {
  const EdgeCase& k = GetParam();
  WaveOutVoice voice(16384);
  ToneFeed feed{voice};
  feed.Seek(0);
  voice.SetRunning(true);
  std::vector<float> heard;  // left side
  int64_t held = -1;
  size_t startsIn = 0;  // where in `heard` the new sound starts
  for (int b = 0; b < 40; ++b) {
    k.act(feed, b);
    feed.Fill();
    const std::vector<float> out = Render(voice, kEdgeBlock);
    // The new sound ends the block: it started where the position says, so many frames back.
    if (b == k.edgeBlock) startsIn = heard.size() + kEdgeBlock - size_t(voice.HeardFrames() - k.startsAt);
    for (size_t i = 0; i < out.size(); i += 2) heard.push_back(out[i]);
    if (b == k.holdsFrom) held = voice.HeardFrames();
  }
  if (k.holdsFrom >= 0) {
    EXPECT_EQ(voice.HeardFrames(), held) << "stopped, the position holds";
  }
  const int64_t startsAt = k.startsAt;
  const double own = 2 * kToneAmp * std::sin(std::numbers::pi * kToneHz / 48000);
  double worst = 0;
  for (size_t i = 1; i < heard.size(); ++i) worst = std::max(worst, double(std::fabs(heard[i] - heard[i - 1])));
  std::printf("%s: largest step %.5f, the tone's own %.5f\n", k.name, worst, own);
  EXPECT_LE(worst, own * 1.0001) << "the tone's own largest step is " << own;
  if (k.edgeBlock >= 0) {
    // From the end of the fade on, the stream from the frame the position named, unchanged.
    const int fade = WaveOutVoice::kEdgeFadeFrames;
    ASSERT_GT(heard.size(), startsIn + 2 * kEdgeBlock);
    for (int j = fade; j < 2 * kEdgeBlock; ++j) {
      ASSERT_EQ(heard[startsIn + j], Tone(startsAt + j)) << "frame " << j << " of the new sound";
    }
    if (k.freshStart) {
      // Nothing of the old sound under it (that faded out before it: the largest step), no fade-in.
      for (int j = 0; j < fade; ++j) ASSERT_EQ(heard[startsIn + j], Tone(startsAt + j)) << "frame " << j;
    } else {
      // Within it, on its way from the old sound to the new.
      EXPECT_NE(heard[startsIn + fade / 2], Tone(startsAt + fade / 2));
    }
  }
  const float last = heard.back();
  if (k.silentAtEnd) {
    EXPECT_EQ(last, 0.0f);
  } else {
    EXPECT_EQ(last, Tone(voice.HeardFrames() - 1)) << "the position names the frame heard last";
  }
}

// Another file while the tone plays: the voice stops, a fresh segment begins (a stream that
// starts where the tone crosses zero, as a file starts out of silence) and the voice runs
// again, in the same block or a later one.
constexpr int64_t kFreshAt = 48000;
void Pick(ToneFeed& f, int b, int runAt) {
  if (b == 10) {
    f.voice.SetRunning(false);
    f.voice.Begin(NewSegmentEpoch(), kFreshAt, true);
    f.next = kFreshAt;
  }
  if (b == runAt) f.voice.SetRunning(true);
}

void Stop(ToneFeed& f) {
  f.voice.SetRunning(false);
  f.Seek(f.voice.HeardFrames());  // as the media engine does: a new segment where it stopped
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveOutVoiceEdges,
    ::testing::Values(
        EdgeCase{"seek", [](ToneFeed& f, int b) { if (b == 10) f.Seek(kSeekTo); }, 10, kSeekTo, -1, false},
        EdgeCase{"pause", [](ToneFeed& f, int b) { if (b == 10) f.voice.SetRunning(false); }, -1, -1, 10, true},
        EdgeCase{"resume",
                 [](ToneFeed& f, int b) {
                   if (b == 10 || b == 20) f.voice.SetRunning(b == 20);
                 },
                 20, 10 * kEdgeBlock, -1, false},
        EdgeCase{"stop", [](ToneFeed& f, int b) { if (b == 10) Stop(f); }, -1, -1, 10, true},
        EdgeCase{"play_after_stop",
                 [](ToneFeed& f, int b) {
                   if (b == 10) Stop(f);
                   if (b == 20) f.voice.SetRunning(true);
                 },
                 20, 10 * kEdgeBlock, -1, false},
        EdgeCase{"seek_while_paused",
                 [](ToneFeed& f, int b) {
                   if (b == 10) f.voice.SetRunning(false);
                   if (b == 15) f.Seek(kSeekTo);
                   if (b == 20) f.voice.SetRunning(true);
                 },
                 20, kSeekTo, -1, false},
        // The card may render between the stop and the start, or not.
        EdgeCase{"pick", [](ToneFeed& f, int b) { Pick(f, b, 10); }, 10, kFreshAt, -1, false, true},
        EdgeCase{"pick_seen_stopped", [](ToneFeed& f, int b) { Pick(f, b, 11); }, 11, kFreshAt, -1, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quimbo::card
