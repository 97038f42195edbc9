/*
 * Turns the recorder's format choices into a PCM format and keeps those choices in the settings
 * file. Choices are button ids, not rates or sizes: they are first resolved into the numbers in
 * the state, and the device's format is then computed from those numbers alone. A user-defined
 * rate has to be read into the state before the format is resolved.
 */
#include "recorder/wave_format.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/profile/profile.h"

namespace quimbo {

namespace {
constexpr const char* kSection = "Recording";
// Both bounds are in Hz and inclusive.
constexpr int kUserRateMin = 8000;
constexpr int kUserRateMax = 48000;

// strtod with the "C" decimal point, whatever the locale says.
double ReadDecimal(const std::string& text) {
  const std::string ascii = text.substr(0, 15);
  std::string s = ascii;
  const char* point = std::localeconv()->decimal_point;
  // strtod expects the locale's own decimal point, so where that is a comma "22.5" is turned into
  // "22,5" first.
  if (point && point[0] != '.' && point[0] != '\0') {
    for (char& c : s)
      if (c == '.') c = point[0];
  }
  char* end = nullptr;
  // Text that does not start with a number gives 0, which the range check of the user rate then
  // turns down.
  return std::strtod(s.c_str(), &end);
}

// Works because the ids of each group are consecutive; a new id must keep its group unbroken.
int Choice(int value, int first, int last, int fallback) { return value >= first && value <= last ? value : fallback; }
}  // namespace

bool ReadUserRate(const QString& text, RecorderState& state) {
  const double khz = ReadDecimal(text.left(15).toStdString());
  // strtod also accepts "inf" and "nan", and converting those or a huge value to int is undefined,
  // hence the test before the cast. The range check sees the truncated value: "48.0009" gives
  // 48000 and passes, "7.9999" gives 7999 and fails.
  const double hz = khz * 1000.0;
  // Truncated toward zero; a value past the int range cannot be a rate.
  state.userRate = std::isfinite(hz) && std::fabs(hz) < 2.0e9 ? int(std::trunc(hz)) : 0;
  return state.userRate >= kUserRateMin && state.userRate <= kUserRateMax;
}

void ResolveWaveFormat(RecorderState& s) {
  switch (s.rateChoice) {
    case kRate11025: s.sampleRate = 11025; break;
    case kRate22050: s.sampleRate = 22050; break;
    case kRate44100: s.sampleRate = 44100; break;
    // Copied without a range check, so the caller must have had true from ReadUserRate.
    case kRateUser: s.sampleRate = s.userRate; break;
    default: break;
  }
  if (s.sizeChoice == kSize8) s.bitsPerSample = 8;
  if (s.sizeChoice == kSize16) s.bitsPerSample = 16;
  if (s.channelChoice == kMono) s.channels = 1;
  if (s.channelChoice == kStereo) s.channels = 2;
}

WaveFormat MakeWaveFormat(const RecorderState& s) {
  WaveFormat f;
  f.channels = s.channels;
  f.sampleRate = s.sampleRate;
  f.bitsPerSample = s.bitsPerSample;
  // 16-bit stereo at 44100 Hz gives 2 * 2 * 44100 = 176400 bytes a second and a block of 16 * 2 /
  // 8 = 4 bytes.
  f.avgBytesPerSec = (s.bitsPerSample / 8) * s.channels * s.sampleRate;
  f.blockAlign = (s.bitsPerSample * s.channels) / 8;
  return f;
}

void ApplyWaveFormat(RecorderState& state, WaveDevice& device) {
  // Must come first, because MakeWaveFormat reads the resolved numbers and not the choices.
  ResolveWaveFormat(state);
  device.SetFormat(state.waveDeviceId, MakeWaveFormat(state));
}

RecordingChoices LoadRecordingChoices(const std::string& path) {
  using profile::GetPrivateProfileIntA;
  RecordingChoices c;
  // The key holds a button id, so SampRate=44100 lies outside 1009 to 1012 and falls back to
  // kRate44100.
  c.rate = Choice(GetPrivateProfileIntA(kSection, "SampRate", kRate44100, path), kRate11025, kRateUser, kRate44100);
  c.channels = Choice(GetPrivateProfileIntA(kSection, "Channels", kStereo, path), kMono, kStereo, kStereo);
  c.size = Choice(GetPrivateProfileIntA(kSection, "SampSize", kSize16, path), kSize8, kSize16, kSize16);
  return c;
}

// Stops at the first step that fails and returns false; keys already written are not taken back.
bool SaveRecordingChoices(const RecordingChoices& c, const std::string& path) {
  using profile::WritePrivateProfileStringA;
  // The first use may come before anything made the settings folder.
  return profile::MakeProfileFolder(path) && WritePrivateProfileStringA(kSection, "SampRate", std::to_string(c.rate), path) &&
         WritePrivateProfileStringA(kSection, "SampSize", std::to_string(c.size), path) &&
         WritePrivateProfileStringA(kSection, "Channels", std::to_string(c.channels), path);
}

}  // namespace quimbo
