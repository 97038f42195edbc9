// The format choices of the attributes dialog as plain logic: the user-defined rate, the format
// the three choices resolve to, and the [Recording] keys of the settings file.
#pragma once

#include <QString>

#include <string>

#include "recorder/recorder_state.h"

namespace quimbo {

// The edit's text (at most 15 characters) read as kilohertz the way the C library reads a
// number (leading blanks skipped, reading stops where a number cannot go on), times 1000,
// truncated toward zero into userRate, which is stored even when the check fails. True for
// 8000 to 48000 Hz.
bool ReadUserRate(const QString& text, RecorderState& state);

// sampleRate, bitsPerSample and channels from the three choices; a choice outside its group
// leaves its value as it was.
void ResolveWaveFormat(RecorderState& state);

// The PCM format of the resolved values.
WaveFormat MakeWaveFormat(const RecorderState& state);

// ResolveWaveFormat, then the format to the open device.
void ApplyWaveFormat(RecorderState& state, WaveDevice& device);

struct RecordingChoices {
  int rate = kRate44100, size = kSize16, channels = kStereo;
};

// SampRate, SampSize and Channels of [Recording]; a missing key, or a stored id outside its
// group, gives the group's default (44.1 kHz, 16 bits, stereo).
RecordingChoices LoadRecordingChoices(const std::string& settingsPath);
bool SaveRecordingChoices(const RecordingChoices& choices, const std::string& settingsPath);

}  // namespace quimbo
