// The header of a saved take. Threading: no shared state.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mci/wave_capture.h"

namespace quimbo::mci {

// The largest RIFF chunk size: its field has 32 bits.
constexpr uint64_t kMaxRiffSize = 0xFFFFFFFFu;

// The bytes before `dataBytes` of PCM in `f`: a RIFF WAVE header (44 bytes) while its RIFF
// size (36 + dataBytes) is at most `maxRiffSize`, else the RF64 layout (80 bytes), whose ds64
// chunk holds the 64-bit sizes and whose 32-bit fields read 0xFFFFFFFF. A 32-bit field would
// otherwise wrap past 4 GiB and the take would read as a few seconds. `maxRiffSize` is there for
// tests; the files use kMaxRiffSize.
std::vector<uint8_t> WaveFileHeader(const WaveFormat& f, int64_t dataBytes, uint64_t maxRiffSize = kMaxRiffSize);

}  // namespace quimbo::mci
