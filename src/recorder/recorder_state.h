// The recorder's state for the whole program, and the wave device it records on: a small
// interface the recorder drives (open a new recording, set its format, record from the end until
// stopped, play from the start, save, position, close). The engine's "waveaudio" device serves it;
// until one is attached no device opens. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quimbo {

// Button ids of dialog 140 and what they stand for.
enum RecordingChoice : int {
  kRate11025 = 1009,
  kRate22050 = 1010,
  kRate44100 = 1011,
  kRateUser = 1012,
  kUserRateEdit = 1013,
  kSize8 = 1014,
  kSize16 = 1015,
  kMono = 1016,
  kStereo = 1017,
};

struct RecorderState {
  uint16_t waveDeviceId = 0;  // 0: no device open
  bool formatShown = false;   // set at the first confirmed format, never cleared
  bool recorded = false;      // a take since start-up or the last attributes dialog: Save asks for a name
  int rateChoice = 0, sizeChoice = 0, channelChoice = 0;
  int userRate = 0;  // Hz
  int sampleRate = 0, bitsPerSample = 0, channels = 0;
};

// The PCM format a device records in.
struct WaveFormat {
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  int avgBytesPerSec = 0;
  int blockAlign = 0;
  bool operator==(const WaveFormat&) const = default;
};

class WaveDevice {
 public:
  virtual ~WaveDevice() = default;
  // A new, empty recording; 0 when no device can be opened.
  virtual uint16_t OpenNewRecording() = 0;
  virtual void SetFormat(uint16_t device, const WaveFormat& format) = 0;
  virtual void SeekToStart(uint16_t device) = 0;
  virtual void SeekToEnd(uint16_t device) = 0;
  // Records from the current position until stopped; false when the device refuses.
  virtual bool Record(uint16_t device) = 0;
  virtual void Stop(uint16_t device) = 0;
  virtual void Play(uint16_t device) = 0;
  // Writes the recording as a wave file at path; on failure says why.
  virtual bool Save(uint16_t device, const std::string& path, std::string* error) = 0;
  // Milliseconds; nothing when the device cannot say.
  virtual std::optional<int64_t> PositionMs(uint16_t device) = 0;
  // Whether a take runs on the device now (false once it was stopped or ended on its own).
  virtual bool Recording(uint16_t device) = 0;
  virtual void Close(uint16_t device) = 0;
};

// A device that never opens (no wave device attached): every request fails without effect.
class NoWaveDevice : public WaveDevice {
 public:
  uint16_t OpenNewRecording() override { return 0; }
  void SetFormat(uint16_t, const WaveFormat&) override {}
  void SeekToStart(uint16_t) override {}
  void SeekToEnd(uint16_t) override {}
  bool Record(uint16_t) override { return false; }
  void Stop(uint16_t) override {}
  void Play(uint16_t) override {}
  bool Save(uint16_t, const std::string&, std::string* error) override {
    if (error) *error = "no wave device";
    return false;
  }
  std::optional<int64_t> PositionMs(uint16_t) override { return std::nullopt; }
  bool Recording(uint16_t) override { return false; }
  void Close(uint16_t) override {}
};

}  // namespace quimbo
