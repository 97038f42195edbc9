/*
 * Converts seconds to thumb offsets and seek values back to seconds or TMSF, and splits times into
 * digits for the display.
 */
#include "playback/seek_math.h"

#include <cmath>

#include "playback/cd_audio.h"

namespace quimbo {

std::optional<int> ThumbOffset(double position, double length) {
  // The negated test also turns away a length that is not a number.
  if (!(length > 0.0) || std::isnan(position)) return std::nullopt;
  const double o = std::trunc(position / length * kSeekRange);
  if (o <= 0.0) return 0;
  if (o >= kSeekRange) return kSeekRange;
  return static_cast<int>(o);
}

uint32_t CdSeekTarget(int lengthSeconds, int v, uint32_t track) {
  // For 200 seconds and v 130 this gives 100, so the target is 1:40, frame 0, of the track.
  const double t = static_cast<double>(lengthSeconds) * v / kSeekRange;
  const auto whole = static_cast<uint32_t>(std::trunc(t < 0.0 ? 0.0 : t));
  return Tmsf(track, whole / 60, whole % 60, 0);
}

double FileSeekTarget(double duration, int v) { return duration * v / kSeekRange; }

MinutesSeconds FilePositionDigits(double position) {
  // A day of minutes is far beyond any file; the cap only keeps the conversion defined.
  if (!(position > 0.0)) return {};
  const double whole = std::trunc(std::fmin(position, 1e12));
  const auto seconds = static_cast<int64_t>(whole);
  return {seconds / 60, static_cast<int>(seconds % 60)};
}

DigitGlyphs TimeGlyphs(int64_t minutes, int seconds) {
  if (minutes < 0) minutes = 0;
  if (seconds < 0) seconds = 0;
  // 125 minutes and 7 seconds gives glyphs 12, 5, 0 and 7.
  return {{static_cast<int>((minutes / 10) % 20), static_cast<int>(minutes % 10),
           (seconds / 10) % 20, seconds % 10}};
}

}  // namespace quimbo
