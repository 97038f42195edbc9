// The system's audio output through SDL2: the default device, float32 stereo at the card's rate
// (SDL converts when the device differs).
//
// Threading: OutputBackend's contract; SDL's audio thread calls the sink.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/card/output_backend.h"

namespace quimbo::card {

class SdlBackend : public OutputBackend {
 public:
  SdlBackend() = default;
  ~SdlBackend() override;
  int PreferredRate() override;
  bool Open(AudioSink& sink, int rate) override;
  void Close() override;
  bool Lost() override;
  const char* Name() const override { return "sdl"; }

 private:
  static void Callback(void* self, uint8_t* stream, int len);
  bool InitSubsystem();

  bool subsystemUp_ = false;
  uint32_t device_ = 0;
  AudioSink* sink_ = nullptr;
  int64_t latency_ = 0;  // set before the device starts, read by SDL's thread
};

}  // namespace quimbo::card
