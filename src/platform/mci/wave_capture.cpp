// Threading: see wave_capture.h. SDL's capture thread calls the sink through Callback; the null
// input's own thread calls it in Run. The sink and format are set before the device starts.
#include "platform/mci/wave_capture.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/card/sdl_names.h"

namespace quimbo::mci {

namespace {

// SDL keeps `this` as the callback's userdata while the device is open, so the object must not
// move, and the device must be closed before sink_ is destroyed; the destructor's Stop sees to
// that.
class SdlCapture final : public CaptureSource {
 public:
  ~SdlCapture() override {
    Stop();
    if (up_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool Start(const WaveFormat& format, CaptureSink sink) override {
    Stop();
    card::NameSdlAudio("Recording");
    if (!up_) {
      // SDL reads this hint while it initialises, so it must come before SDL_InitSubSystem;
      // otherwise SDL may install its own SIGINT and SIGTERM handlers.
      SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
      up_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
      if (!up_) return false;
    }
    // Stored before the device opens, because Callback reads sink_ without a lock; the Stop above
    // has already ended the previous device's calls.
    sink_ = std::move(sink);
    SDL_AudioSpec want{};
    want.freq = format.rate;
    want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = 1024;
    want.callback = &SdlCapture::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts whatever the input gives to the format asked for.
    device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (device_ == 0) return false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  void Stop() override {
    if (device_ != 0) {
      SDL_CloseAudioDevice(device_);  // joins SDL's capture thread
      device_ = 0;
    }
  }

 private:
  static void Callback(void* self, Uint8* stream, int len) {
    static_cast<SdlCapture*>(self)->sink_(stream, len);
  }
  bool up_ = false;
  SDL_AudioDeviceID device_ = 0;
  CaptureSink sink_;
};

}  // namespace

std::unique_ptr<CaptureSource> MakeSdlCapture() { return std::make_unique<SdlCapture>(); }

bool NullCapture::Start(const WaveFormat& format, CaptureSink sink) {
  Stop();
  stop_.store(false);
  thread_ = std::thread([this, format, sink = std::move(sink)] {
    using Clock = std::chrono::steady_clock;
    std::vector<uint8_t> block(static_cast<size_t>(block_) * format.BlockAlign());
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(block_ / (format.rate * speed_)));
    auto next = Clock::now();
    while (!stop_.load()) {
      int64_t n = frames_.load();
      // With limit_ 2500 and block_ 1024 the passes deliver 1024, 1024 and 452 frames, then 0,
      // after which the thread only polls stop_ every 5 ms.
      const int count = limit_ > 0 ? static_cast<int>(std::clamp<int64_t>(limit_ - n, 0, block_)) : block_;
      if (count == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      uint8_t* p = block.data();
      for (int i = 0; i < count; ++i, ++n) {
        // Frame 0 gives -32768, which is 0 in 8 bits; frame 32768 gives 0, which is 128 there;
        // frame 65536 starts the ramp again.
        const int16_t v = static_cast<int16_t>(static_cast<int32_t>(n % 65536) - 32768);
        for (int c = 0; c < format.channels; ++c) {
          if (format.bits == 8) {
            *p++ = static_cast<uint8_t>((v >> 8) + 128);
          } else {
            *p++ = static_cast<uint8_t>(v & 0xFF);
            *p++ = static_cast<uint8_t>((v >> 8) & 0xFF);
          }
        }
      }
      sink(block.data(), count * format.BlockAlign());
      frames_.store(n);
      // Steps from the planned time, not from now, so a slow sink causes no lasting drift:
      // sleep_until returns at once until the blocks have caught up.
      next += period;
      std::this_thread::sleep_until(next);
    }
  });
  return true;
}

// The join waits out the current sink call and sleep, so the sink itself must never call Stop.
// joinable() lets it run before any Start, or twice.
void NullCapture::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

}  // namespace quimbo::mci
