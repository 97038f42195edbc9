// A device that plays nothing, for tests and measurements, with fault knobs: no device at all,
// a slow device, a device lost while playing (and found again), and an unpaced device that
// takes sound as fast as it comes. It can keep what it was given, for checks on the samples.
//
// Threading: OutputBackend's contract; its own thread calls the sink. The knobs and Captured
// may be used from any thread at any time.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/card/output_backend.h"

namespace quimbo::card {

class NullBackend : public OutputBackend {
 public:
  struct Config {
    int rate = 48000;
    int blockFrames = 512;
    int64_t latencyFrames = 1024;
    bool available = true;  // false: Open fails, as with no device
    double speed = 1.0;     // 1 real time; below 1 a slow device
    bool unpaced = false;   // render whenever sound is ready, as fast as possible
    bool capture = false;   // keep every rendered frame
  };
  NullBackend() : NullBackend(Config{}) {}
  explicit NullBackend(Config config);
  ~NullBackend() override;

  // Knobs.
  void SetAvailable(bool on) { available_.store(on); }
  // A lost device stops rendering and reports Lost() until it is opened again.
  void SetLost(bool on) { lost_.store(on); }
  void SetSpeed(double speed) { speed_.store(speed); }

  std::vector<float> Captured() const;
  int64_t FramesRendered() const { return rendered_.load(); }
  int Opens() const { return opens_.load(); }

  int PreferredRate() override { return config_.rate; }
  bool Open(AudioSink& sink, int rate) override;
  void Close() override;
  bool Lost() override { return lost_.load(); }
  bool Unpaced() const override { return config_.unpaced; }
  const char* Name() const override { return "null"; }

 private:
  void Run(AudioSink* sink);

  const Config config_;
  std::atomic<bool> available_;
  std::atomic<bool> lost_{false};
  std::atomic<double> speed_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> rendered_{0};
  std::atomic<int> opens_{0};
  std::thread thread_;
  mutable std::mutex captureMu_;  // guards captured_
  std::vector<float> captured_;
};

}  // namespace quimbo::card
