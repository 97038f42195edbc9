// The seam between the software sound card and whatever plays its output: one interface, one
// file per backend (SDL2 in sdl_backend, a fault-injecting null device in null_backend).
//
// Threading: Open, Close, Lost and LatencyFrames are called by the card's service thread only.
// Between Open and Close the backend calls AudioSink::Render from a thread of its own, one call
// at a time; after Close returns it never calls it again.
#pragma once

#include <cstdint>

namespace quimbo::card {

// The card's mixer as a backend sees it.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Fills `frames` interleaved stereo float frames. `latencyFrames` is how many frames the
  // device holds between this call and the listener. Never blocks, locks, allocates or logs.
  virtual void Render(float* out, int frames, int64_t latencyFrames) noexcept = 0;
  // True when some playing line has sound ready; an unpaced backend renders only then.
  virtual bool HasAudioReady() const noexcept = 0;
};

class OutputBackend {
 public:
  virtual ~OutputBackend() = default;
  // The rate the device prefers, asked once when the card is made; it fixes the card's rate.
  virtual int PreferredRate() = 0;
  // Opens the device for interleaved float32 stereo at `rate` and starts rendering from `sink`.
  // False when there is no device; then nothing is rendered.
  virtual bool Open(AudioSink& sink, int rate) = 0;
  // Stops rendering and releases the device.
  virtual void Close() = 0;
  // The open device has gone away (unplugged, server gone); the card then closes it.
  virtual bool Lost() = 0;
  // Another device has been chosen since this one opened; the card closes it and opens again at
  // once.
  virtual bool Rechosen() { return false; }
  // True for a device that consumes as fast as it is fed, not in real time.
  virtual bool Unpaced() const { return false; }
  virtual const char* Name() const = 0;
};

}  // namespace quimbo::card
