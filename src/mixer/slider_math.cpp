#include "mixer/slider_math.h"

#include <algorithm>
#include <array>

namespace quimbo {

int VolumeHitOffset(int32_t volume) {
  return static_cast<int>((volume + 3000) * 0.0003333333333333333 * 40.0);
}

int VolumeDrawOffset(int32_t volume) {
  return static_cast<int>((volume + 3000) * static_cast<double>(0.00033333333f) * 40);
}

int32_t VolumeFromY(int y) {
  const int t = std::clamp(y - 15, 0, 40);
  return static_cast<int32_t>((40 - t) * 0.025 * 3000.0 - 3000.0);
}

uint32_t CdLineValue(int32_t volume, uint32_t maximum) {
  if (volume == 0) return maximum;
  // Defined for -3000..0, all the slider makes; a volume from elsewhere is held to that range.
  const int32_t v = std::clamp<int32_t>(volume, -3000, 0);
  return (maximum / 3000) * static_cast<uint32_t>(v + 3000);
}

int KeyOffset(int32_t keyShift) { return static_cast<int>((keyShift + 4) * 0.125 * 40); }

int32_t KeyShiftFromY(int y) {
  const int t = std::clamp(y - 75, 0, 40);
  return static_cast<int32_t>((40 - t) * static_cast<double>(0.025f) * 8 - 4);
}

namespace {
constexpr std::array<uint32_t, 9> kWritten{0x0000, 0x1F1F, 0x4141, 0x6262, 0x8080, 0x9F9F, 0xC0C0, 0xE1E1, 0xFFFF};
// Upper bound (inclusive) of the values read as steps -4 .. +3; above the last is +4.
constexpr std::array<uint32_t, 8> kReadUpTo{0x0E0E, 0x2F2F, 0x5050, 0x7171, 0x8D8D, 0xAEAE, 0xD0D0, 0xF1F1};
}  // namespace

uint32_t KeyValueOf(int32_t keyShift) { return kWritten[std::clamp(keyShift, -4, 4) + 4]; }

int32_t KeyShiftOf(uint32_t value) {
  for (size_t i = 0; i < kReadUpTo.size(); ++i) {
    if (value <= kReadUpTo[i]) return static_cast<int32_t>(i) - 4;
  }
  return 4;
}

}  // namespace quimbo
