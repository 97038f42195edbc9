// The wave-out voice driven directly as producer and consumer, on one thread so every
// interleaving is chosen by the test.
#include "platform/card/wave_out_voice.h"

#include <gtest/gtest.h>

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
  // Only the 100 played frames are free until the consumer takes the new segment over.
  const std::vector<float> fresh = Numbered(50000, 100);
  ASSERT_EQ(voice.Write(fresh.data(), 100), 100);
  EXPECT_NE(voice.AppliedEpoch(), epoch);
  voice.EndOfData();
  const std::vector<float> out = Render(voice, 100);
  EXPECT_EQ(voice.AppliedEpoch(), epoch);
  EXPECT_EQ(out[0], 50000.0f) << "old frames must not be heard after a new segment";
  EXPECT_EQ(out[198], 50099.0f);
  EXPECT_EQ(voice.HeardFrames(), 48100);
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

}  // namespace
}  // namespace quimbo::card
