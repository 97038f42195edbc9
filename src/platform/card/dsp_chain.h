// Where the card's effects go: a fixed chain of stages run on the mixed output block.
//
// Threading: Configure and Flush run on the card's service thread while nothing renders;
// Process runs on the rendering thread. Parameters reach a stage through its own atomics.
#pragma once

#include <cstdint>
#include <vector>

namespace quimbo::card {

class DspStage {
 public:
  virtual ~DspStage() = default;
  virtual void Configure(int rate, int channels) = 0;
  // Processes interleaved frames in place. Never blocks, locks, allocates or logs.
  virtual void Process(float* interleaved, int frames) noexcept = 0;
  // Forgets all history (tails, delay lines).
  virtual void Flush() = 0;
  virtual int64_t LatencyFrames() const = 0;
};

class DspChain {
 public:
  // Stages are owned by the caller and must outlive the chain; set before the card renders.
  void Add(DspStage* stage) { stages_.push_back(stage); }
  void Configure(int rate, int channels) {
    for (DspStage* s : stages_) s->Configure(rate, channels);
  }
  void Process(float* interleaved, int frames) noexcept {
    for (DspStage* s : stages_) s->Process(interleaved, frames);
  }
  void Flush() {
    for (DspStage* s : stages_) s->Flush();
  }
  int64_t LatencyFrames() const {
    int64_t total = 0;
    for (const DspStage* s : stages_) total += s->LatencyFrames();
    return total;
  }
  bool Empty() const { return stages_.empty(); }

 private:
  std::vector<DspStage*> stages_;
};

}  // namespace quimbo::card
