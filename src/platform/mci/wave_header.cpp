/*
 * Builds a take's header field by field in a fixed buffer and returns a copy, choosing the short
 * or the long layout by comparing the data size with the limit; both layouts share one format
 * chunk.
 */
#include "platform/mci/wave_header.h"

#include <algorithm>
#include <cstring>

namespace quimbo::mci {

namespace {

// Little-endian fields into a header of at most 80 bytes.
class Bytes {
 public:
  Bytes& Tag(const char* four) {
    std::memcpy(buf_ + n_, four, 4);
    n_ += 4;
    return *this;
  }
  Bytes& U16(uint32_t v) { return Le(v, 2); }
  Bytes& U32(uint32_t v) { return Le(v, 4); }
  Bytes& U64(uint64_t v) { return Le(v, 8); }
  std::vector<uint8_t> Done() const { return std::vector<uint8_t>(buf_, buf_ + n_); }

 private:
  Bytes& Le(uint64_t v, int n) {
    // The low byte goes first: U32(44100), which is 0xAC44, writes 44 AC 00 00.
    for (int i = 0; i < n; ++i) buf_[n_++] = static_cast<uint8_t>(v >> (8 * i));
    return *this;
  }
  uint8_t buf_[80] = {};
  size_t n_ = 0;
};

void Fmt(Bytes& b, const WaveFormat& f) {
  b.Tag("fmt ").U32(16).U16(1).U16(static_cast<uint32_t>(f.channels)).U32(static_cast<uint32_t>(f.rate));
  b.U32(static_cast<uint32_t>(f.BytesPerSecond())).U16(static_cast<uint32_t>(f.BlockAlign()));
  b.U16(static_cast<uint32_t>(f.bits));
}

}  // namespace

std::vector<uint8_t> WaveFileHeader(const WaveFormat& f, int64_t dataBytes, uint64_t maxRiffSize) {
  const uint64_t data = static_cast<uint64_t>(std::max<int64_t>(dataBytes, 0));
  Bytes b;
  // The 36 is "WAVE" (4), the fmt chunk (24) and the data chunk's own header (8). Taking the
  // smaller limit keeps the 32-bit casts exact whatever the caller passes: 4294967259 data bytes
  // still fit, one more goes to RF64.
  if (36 + data <= std::min(maxRiffSize, kMaxRiffSize)) {
    b.Tag("RIFF").U32(static_cast<uint32_t>(36 + data)).Tag("WAVE");
    Fmt(b, f);
    b.Tag("data").U32(static_cast<uint32_t>(data));
    return b.Done();
  }
  const uint64_t frames = f.BlockAlign() > 0 ? data / static_cast<uint64_t>(f.BlockAlign()) : 0;
  b.Tag("RF64").U32(0xFFFFFFFFu).Tag("WAVE");
  // ds64: the RIFF size (the file less 8 bytes), the data size, the sample frames, no table.
  b.Tag("ds64").U32(28).U64(72 + data).U64(data).U64(frames).U32(0);
  Fmt(b, f);
  b.Tag("data").U32(0xFFFFFFFFu);
  return b.Done();
}

}  // namespace quimbo::mci
