// The system's audio output through SDL2: the chosen device (the default one unless chosen),
// float32 stereo at the card's rate (SDL converts when the device differs).
//
// Threading: OutputBackend's contract; SDL's audio thread calls the sink.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/card/output_backend.h"

namespace quimbo::card {

// The playback device SDL opens: a name from OutputDeviceNames(), or empty for the system's
// default. Any thread; an open device on another one is let go and the new one opened
// (Rechosen). A named device that is not there when the card opens plays on the
// default instead, with one line on stderr.
void SetOutputDeviceName(const std::string& name);
std::string OutputDeviceName();
// SDL's playback devices, by name, as they are now.
std::vector<std::string> OutputDeviceNames();

class SdlBackend : public OutputBackend {
 public:
  SdlBackend() = default;
  ~SdlBackend() override;
  int PreferredRate() override;
  bool Open(AudioSink& sink, int rate) override;
  void Close() override;
  bool Lost() override;
  bool Rechosen() override;
  const char* Name() const override { return "sdl"; }

 private:
  static void Callback(void* self, uint8_t* stream, int len);
  bool InitSubsystem();

  bool subsystemUp_ = false;
  uint32_t device_ = 0;
  std::string openedFor_;  // the choice the open device was opened for (service thread only)
  std::string missingSaid_;  // the missing device already reported
  AudioSink* sink_ = nullptr;
  int64_t latency_ = 0;  // set before the device starts, read by SDL's thread
};

}  // namespace quimbo::card
