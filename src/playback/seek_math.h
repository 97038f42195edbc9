// The arithmetic of the seek bar and the time display: thumb offsets, pointer-to-position
// targets and the digit glyphs. Pure functions, so they are tested as tables.
#pragma once

#include <cstdint>
#include <optional>

namespace quimbo {

// The thumb runs from offset 0 (the start) to 260 (the end: the strip's 280 pixels less the
// thumb's 20).
constexpr int kSeekRange = 260;

// trunc(position / length * 260), held to 0..260 so a position past the length never draws
// outside the strip; no thumb when there is no length.
std::optional<int> ThumbOffset(double position, double length);

// The seek value of a pointer at x: the thumb's centre under the pointer, held to 0..260.
constexpr int SeekValue(int x) { return x - 20 < 0 ? 0 : (x - 20 > kSeekRange ? kSeekRange : x - 20); }

// Where a CD seek drag draws the light note: under the pointer, inside the strip.
constexpr int DragThumbX(int x) { return x < 20 ? 10 : (x > 270 ? 270 : x - 10); }

// The TMSF position of seek value v on a track of `lengthSeconds`.
uint32_t CdSeekTarget(int lengthSeconds, int v, uint32_t track);
// The file position (seconds) of seek value v in a file of `duration` seconds.
double FileSeekTarget(double duration, int v);

// Minutes and seconds shown for a media position in seconds (exactly -1, negatives and
// non-numbers show 0).
struct MinutesSeconds {
  int64_t minutes = 0;
  int seconds = 0;
};
MinutesSeconds FilePositionDigits(double position);

// The four glyph indices of the digit row for m:s. The row holds 0-9 twice, so the minutes'
// tens run 0-19 and from 200 minutes on wrap to glyph 0 again rather than read past the row.
struct DigitGlyphs {
  int glyph[4];
};
DigitGlyphs TimeGlyphs(int64_t minutes, int seconds);

}  // namespace quimbo
