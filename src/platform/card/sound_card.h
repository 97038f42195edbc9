// The software sound card: mixes its lines into one stereo float output at a fixed rate and
// plays it through an OutputBackend. Today it has one line, wave-out, made of a few voices that
// media players feed; the effects chain sits after the mix.
//
// The device opens lazily, when a voice starts running (or a running voice gets sound again),
// and closes when no voice has given sound for CardOptions::idleClose. With no device, or
// after the device is lost, the card runs on its own clock: it renders at real-time pace and throws the
// sound away, so positions advance and streams end as if heard; now and then it tries the
// device again and goes back to it when it works.
//
// Threading: public methods may be called from any thread. A service thread owns the backend
// (open, close, loss and idle checks) and renders while the card runs on its own clock;
// otherwise the backend's thread renders. While nothing renders (idle) the service thread may
// ask the voices whether they have sound, as the renderer would. Render never blocks, locks,
// allocates or logs.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/card/card_lines.h"
#include "platform/card/card_controls.h"
#include "platform/card/card_effects.h"
#include "platform/card/dsp_chain.h"
#include "platform/card/output_backend.h"
#include "platform/card/wave_out_voice.h"

namespace quimbo::card {

struct CardOptions {
  // How long to wait before trying a missing or lost device again; the wait doubles after each
  // failed try, up to maxRetryInterval.
  std::chrono::milliseconds retryInterval{2000};
  std::chrono::milliseconds maxRetryInterval{30000};
  // Block length of the card's own clock: long blocks wake the machine less often.
  int clockBlockFrames = 2048;
  // Ring length of each wave-out voice (rounded up to a power of two).
  int voiceCapacityFrames = 32768;
  // The device (or the own clock) stops when no voice has given sound for this long: no open
  // sound-server stream and no wake-ups while the program is idle.
  std::chrono::milliseconds idleClose{3000};
  // The controls the card's effects follow; null: a set of the card's own.
  CardControls* controls = nullptr;
};

class SoundCard : public AudioSink {
 public:
  static constexpr int kChannels = 2;
  static constexpr int kVoices = 4;

  explicit SoundCard(std::unique_ptr<OutputBackend> backend, CardOptions options = {});
  ~SoundCard() override;
  SoundCard(const SoundCard&) = delete;
  SoundCard& operator=(const SoundCard&) = delete;

  // The program-wide card, made on first call. Its backend is SDL2 unless QUIMBO_AUDIO_BACKEND
  // says "null" (a real-time null device) or "null-unpaced" (consumes as fast as it is fed,
  // for measuring decoding speed).
  static std::shared_ptr<SoundCard> Shared();

  int Rate() const { return rate_; }
  bool Unpaced() const { return unpaced_; }
  // A free voice on `line` (wave out or CD), or nullptr when all are taken. Give it back with
  // ReleaseVoice; it is not running and has gain 1.
  WaveOutVoice* AcquireVoice(Line line = Line::kWaveOut);
  void ReleaseVoice(WaveOutVoice* voice);
  // Starts or stops consuming a voice; starting opens the device if it is not yet open.
  void SetVoiceRunning(WaveOutVoice* voice, bool on);

  // What the card is doing, for tests and diagnostics.
  enum class Mode { kIdle, kDevice, kOwnClock };
  Mode CurrentMode() const { return mode_.load(std::memory_order_acquire); }
  // Number of successful device opens so far.
  int DeviceOpens() const { return deviceOpens_.load(std::memory_order_acquire); }
  // Frames of sound taken from the voices so far (all voices added up).
  int64_t SoundFrames() const { return soundFrames_.load(std::memory_order_relaxed); }
  // Some voice in use holds a whole ring not yet played (a paused player has filled its voice).
  bool AnyVoiceFull() const;

  // AudioSink.
  void Render(float* out, int frames, int64_t latencyFrames) noexcept override;
  bool HasAudioReady() const noexcept override;

  DspChain& Dsp() { return dsp_; }
  // A line's own gain and mute (the CD line's is not the media voices'; wave in's is the
  // recording level), any thread.
  LineGain& LineControl(Line line) { return lines_.Gain(line); }
  // The controls this card's effects follow (the mixer driver's, for the program's card).
  CardControls& Controls() { return *controls_; }

 private:
  void Service();
  bool AnyRunning() const;
  struct ServiceState;
  // Idle: a voice was just started, or a running voice has sound again. Holds mu_.
  bool WantsDevice();
  bool TryOpen(ServiceState& st);
  // No sound taken from any voice for options_.idleClose.
  bool IdleFor(ServiceState& st);

  std::unique_ptr<OutputBackend> backend_;
  const CardOptions options_;
  int rate_ = 48000;
  bool unpaced_ = false;
  CardControls ownControls_;
  CardControls* controls_;
  CardEffects effects_;  // installed in dsp_ at construction
  DspChain dsp_;

  std::array<std::unique_ptr<WaveOutVoice>, kVoices> voices_;
  std::array<std::atomic<bool>, kVoices> inUse_{};
  std::array<std::atomic<int>, kVoices> voiceLine_{};  // a Line, set before the voice runs
  CardLines lines_;

  std::atomic<Mode> mode_{Mode::kIdle};
  std::atomic<int> deviceOpens_{0};
  std::atomic<int64_t> soundFrames_{0};  // added to by the renderer only

  std::mutex mu_;                // guards quit_ and kicked_
  std::condition_variable wake_;
  bool quit_ = false;
  bool kicked_ = false;
  std::vector<float> clockBuffer_;  // service thread only
  std::thread service_;
};

}  // namespace quimbo::card
