// Threading: UI thread only (see cd_audio.h).
#include "playback/cd_audio.h"

#include <cmath>

namespace quimbo {

int TrackNumber(std::string_view path) {
  const size_t k = path.rfind('k');
  const size_t dot = path.rfind('.');
  // The name ends at the last full stop; none, or one before the last k, leaves no digits.
  if (dot == std::string_view::npos) return 0;
  const size_t begin = k == std::string_view::npos ? 0 : k + 1;
  if (dot < begin) return 0;
  std::string_view text = path.substr(begin, dot - begin);

  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Wraps instead of overflowing: only the low bits are ever used.
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

uint32_t CdTrackOf(std::string_view path) { return static_cast<uint32_t>(TrackNumber(path)) & 0xFF; }

uint32_t TrackEnd(uint32_t track, uint32_t msfLength) {
  return Tmsf(track, msfLength & 0xFF, (msfLength >> 8) & 0xFF, (msfLength >> 16) & 0xFF);
}

uint32_t MsfOf(double duration) {
  if (!(duration > 0.0) || duration >= 4294967296.0) return 0;
  return static_cast<uint32_t>(std::trunc(duration));
}

}  // namespace quimbo
