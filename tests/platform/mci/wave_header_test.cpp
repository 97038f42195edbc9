// The saved take's header: RIFF while its sizes fit 32 bits, RF64 past them, and both read back
// by FFmpeg as the sound written.
#include "platform/mci/wave_header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "test_media.h"

namespace quimbo::mci {
namespace {

namespace tm = quimbo::testmedia;

// Joins n little-endian bytes from the most significant down: hex 10 B1 02 00 becomes 0x2B110,
// which is 176400. at() throws past the end, so a header that is too short fails the test instead
// of being read out of bounds.
uint64_t Le(const std::vector<uint8_t>& h, size_t at, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | h.at(at + static_cast<size_t>(i));
  return v;
}
// The iterators are unchecked, so h must hold at least four bytes from `at` on.
std::string Tag(const std::vector<uint8_t>& h, size_t at) { return std::string(h.begin() + at, h.begin() + at + 4); }

struct SizeCase {
  const char* name;
  int64_t dataBytes;
  bool rf64;
};
// GoogleTest finds this through the type's namespace and prints the case's name instead of its raw
// bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
class WaveHeaderSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(WaveHeaderSizes, StateTheSizesWithoutWrapping) {
  const SizeCase& c = GetParam();
  WaveFormat f;
  f.channels = 2;
  f.rate = 44100;
  f.bits = 16;
  const std::vector<uint8_t> h = WaveFileHeader(f, c.dataBytes);
  const uint64_t data = static_cast<uint64_t>(c.dataBytes);
  EXPECT_EQ(Tag(h, 8), "WAVE");
  // In RIFF the fmt chunk follows the first 12 bytes. RF64 puts a ds64 chunk of 8 + 28 bytes
  // between them, which moves fmt to 48.
  size_t fmt = 12;
  if (!c.rf64) {
    // ASSERT ends the test on a wrong length, because the offsets below hold for this layout
    // alone.
    ASSERT_EQ(h.size(), 44u);
    EXPECT_EQ(Tag(h, 0), "RIFF");
    EXPECT_EQ(Le(h, 4, 4), 36 + data);
    EXPECT_EQ(Le(h, 40, 4), data);
  } else {
    ASSERT_EQ(h.size(), 80u);
    EXPECT_EQ(Tag(h, 0), "RF64");
    // All ones in a 32-bit size field refers the reader to the 64-bit size in ds64.
    EXPECT_EQ(Le(h, 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Tag(h, 12), "ds64");
    EXPECT_EQ(Le(h, 16, 4), 28u);
    EXPECT_EQ(Le(h, 20, 8), h.size() - 8 + data) << "the RIFF size: the whole file less 8 bytes";
    EXPECT_EQ(Le(h, 28, 8), data);
    // A frame is 2 channels of 2 bytes, so the 4445280000 bytes of seven_hours are 1111320000
    // frames.
    EXPECT_EQ(Le(h, 36, 8), data / 4) << "sample frames";
    EXPECT_EQ(Le(h, 76, 4), 0xFFFFFFFFu);
    fmt = 48;
  }
  EXPECT_EQ(Tag(h, fmt), "fmt ");
  EXPECT_EQ(Le(h, fmt + 4, 4), 16u);
  EXPECT_EQ(Le(h, fmt + 8, 2), 1u) << "PCM";
  EXPECT_EQ(Le(h, fmt + 10, 2), 2u);
  EXPECT_EQ(Le(h, fmt + 12, 4), 44100u);
  EXPECT_EQ(Le(h, fmt + 16, 4), 176400u);
  EXPECT_EQ(Le(h, fmt + 20, 2), 4u);
  EXPECT_EQ(Le(h, fmt + 22, 2), 16u);
  EXPECT_EQ(Tag(h, h.size() - 8), "data");
}

// The layouts meet where 36 + data passes 32 bits: largest_riff gives exactly 0xFFFFFFFF, and one
// byte more needs RF64. The size in four_gib would wrap to 0 if it were cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WaveHeaderSizes,
    ::testing::Values(SizeCase{"empty", 0, false}, SizeCase{"a_second", 176400, false},
                      SizeCase{"largest_riff", int64_t(0xFFFFFFFF) - 36, false},
                      SizeCase{"smallest_rf64", int64_t(0xFFFFFFFF) - 35, true},
                      SizeCase{"four_gib", int64_t(1) << 32, true},
                      SizeCase{"seven_hours", int64_t(176400) * 3600 * 7, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Both layouts, written with the sound after them, decode to that sound; the RF64 one here by a
// limit far below 4 GiB.
TEST(WaveHeader, BothLayoutsReadBackAsTheSoundWritten) {
  tm::TempDir dir;
  WaveFormat f;
  f.channels = 2;
  f.rate = 22050;
  f.bits = 16;
  const tm::Audio sound = tm::Sine(440, 0.5, 0.5, f.rate, 2);
  std::string pcm;
  for (float s : sound.samples) {
    const auto v = static_cast<int16_t>(std::lround(s * 32767.0f));
    pcm.push_back(static_cast<char>(v & 0xff));
    pcm.push_back(static_cast<char>((v >> 8) & 0xff));
  }
  // The sound is 11025 frames of 4 bytes, 44100 in all: far below kMaxRiffSize but above 1000, so
  // the same samples go through both layouts.
  for (const uint64_t limit : {kMaxRiffSize, uint64_t(1000)}) {
    SCOPED_TRACE(limit);
    const std::string path = dir.File("take" + std::to_string(limit) + ".wav");
    const std::vector<uint8_t> h = WaveFileHeader(f, static_cast<int64_t>(pcm.size()), limit);
    EXPECT_EQ(h.size(), limit == kMaxRiffSize ? 44u : 80u);
    {
      // The inner scope closes the stream, so the whole file is written out before it is decoded.
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
      out << pcm;
    }
    const tm::Audio back = tm::DecodeAudio(path);
    EXPECT_EQ(back.sampleRate, f.rate);
    EXPECT_EQ(back.channels, 2);
    ASSERT_EQ(back.Frames(), sound.Frames());
    EXPECT_NEAR(back.At(100, 0), sound.At(100, 0), 1e-3);
  }
}

}  // namespace
}  // namespace quimbo::mci
