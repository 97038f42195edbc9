// Where the "waveaudio" device's recording comes from: the system's sound input through SDL2
// (SDL converts to the format asked for), or a null input for tests and measurements that makes
// known samples on a clock of its own, as fast as asked.
//
// Threading: Start and Stop from the device's owner thread. Between them the source calls the
// sink from a thread of its own, one call at a time; after Stop returns it never calls it again.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace quimbo::mci {

// A PCM wave format: 1 or 2 channels, 8000..48000 Hz, 8 (unsigned) or 16 (signed, little
// endian) bits per sample.
struct WaveFormat {
  int channels = 2;
  int rate = 44100;
  int bits = 16;
  int BlockAlign() const { return channels * bits / 8; }
  int BytesPerSecond() const { return rate * BlockAlign(); }
  bool Valid() const {
    return (channels == 1 || channels == 2) && rate >= 8000 && rate <= 48000 && (bits == 8 || bits == 16);
  }
};

// Receives captured bytes (whole frames). Never blocks, locks, allocates or logs.
using CaptureSink = std::function<void(const uint8_t* bytes, int count)>;

class CaptureSource {
 public:
  virtual ~CaptureSource() = default;
  // Starts delivering `format` to `sink`; false when there is no input.
  virtual bool Start(const WaveFormat& format, CaptureSink sink) = 0;
  virtual void Stop() = 0;
};

// The default input through SDL2's capture (SDL_AUDIODRIVER=disk reads SDL_DISKAUDIOFILEIN).
std::unique_ptr<CaptureSource> MakeSdlCapture();

// A null input: frame n carries the 16-bit value (n mod 65536) - 32768 in every channel (8 bit:
// its high byte), delivered in blocks at `speed` times real time.
class NullCapture : public CaptureSource {
 public:
  // After `limitFrames` frames (0: no limit) it delivers nothing more.
  explicit NullCapture(double speed = 1.0, int blockFrames = 1024, int64_t limitFrames = 0)
      : speed_(speed), block_(blockFrames), limit_(limitFrames) {}
  ~NullCapture() override { Stop(); }
  bool Start(const WaveFormat& format, CaptureSink sink) override;
  void Stop() override;
  // Frames delivered since it was made (across starts).
  int64_t Frames() const { return frames_.load(); }

 private:
  const double speed_;
  const int block_;
  const int64_t limit_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> frames_{0};
  std::thread thread_;
};

}  // namespace quimbo::mci
