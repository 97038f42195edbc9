#include "playback/cd_audio.h"

#include <gtest/gtest.h>

namespace quimbo {
namespace {

TEST(CdAudioHelpers, TrackNumber) {
  struct Case { const char* path; int track; };
  const Case cases[] = {
      {"Track12.cda", 12},
      {"Track05.cda", 5},
      {"D:\\Track05.cda", 5},
      {"D:\\disk\\Track07.cda", 7},   // the last k is the one in Track
      {"D:\\Trackxy.cda", 0},         // no digits after the last k
      {"D:\\k.disc\\Track", 0},       // the last full stop comes before the last k
      {"Track07", 0},                 // no full stop at all
      {"07.cda", 7},                  // no k: from the start
      {"Track 3x.cda", 3},            // blanks first, digits up to the first non-digit
      {"Track-2.cda", -2},
      {"/media/cd/Track11.cda", 11},
  };
  for (const Case& c : cases) EXPECT_EQ(TrackNumber(c.path), c.track) << c.path;
  // A number too long for an int does not overflow; its low byte is still the decimal value's
  // (10^20 - 1 is 255 modulo 256).
  EXPECT_EQ(TrackNumber("Track99999999999999999999.cda") & 0xFF, 0xFF);
}

TEST(CdAudioHelpers, TrackEndIsTheLengthReadAsAPosition) {
  EXPECT_EQ(TrackEnd(3, 0x0A2104), 0x0A210403u);
  EXPECT_EQ(Tmsf(3, 0, 0, 0), 0x00000003u);
  EXPECT_EQ(TrackEnd(12, MsfOf(double(0x0A2104))), 0x0A21040Cu);
  const uint32_t p = Tmsf(7, 4, 33, 10);
  EXPECT_EQ(TmsfTrack(p), 7u);
  EXPECT_EQ(TmsfMinutes(p), 4u);
  EXPECT_EQ(TmsfSeconds(p), 33u);
  EXPECT_EQ(TmsfFrames(p), 10u);
  EXPECT_EQ(MsfOf(-1.0), 0u);
  EXPECT_EQ(MsfOf(1e20), 0u);
}

}  // namespace
}  // namespace quimbo
