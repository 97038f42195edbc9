/*
 * Turns a span of CD sectors into a steady stream of float frames on its own thread. Each pass of
 * the loop in ReadRange fills one sector's frames, from the disc or as silence, runs them through
 * the Converter and has Push wait until the sink took them all, so the sink's free room sets the
 * pace. After the last sector come the filter's tail, the end mark and a wait for the sink to
 * drain. The owner's thread steps in through stop_, which the loops poll.
 */
#include "platform/cdrom/audio_reader.h"

#include <soxr.h>

#include <chrono>
#include <string>

#include "platform/base/log.h"
#include "platform/cdrom/drive_watcher.h"

namespace quimbo::cdrom {

namespace {

using namespace std::chrono_literals;

// 44100 Hz to the card's rate, or a plain copy when they agree.
class Converter {
 public:
  explicit Converter(int outRate) : outRate_(outRate) {
    if (outRate_ == kCdRate) return;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    soxr_ = soxr_create(kCdRate, outRate_, 2, &error, &io, &quality, nullptr);
    if (error) soxr_ = nullptr;
    // Counts frames first, then two floats for each: at 48000 Hz the integer division gives 1, so
    // there is room for 588 * 2 * 3 = 3528 frames, where a sector makes about 640.
    out_.resize(static_cast<size_t>(kFramesPerSector * 2 * (outRate_ / kCdRate + 2)) * 2);
  }
  ~Converter() {
    if (soxr_) soxr_delete(soxr_);
  }
  // A null soxr_ means either equal rates or a failed create, and Process passes input through
  // unchanged for both, so this must be asked first.
  bool Ok() const { return outRate_ == kCdRate || soxr_ != nullptr; }
  // Converts `frames` input frames; the result stays valid until the next call.
  const float* Process(const float* in, int frames, int& outFrames) {
    if (!soxr_) {
      outFrames = frames;
      return in;
    }
    size_t done = 0, made = 0;
    soxr_process(soxr_, in, static_cast<size_t>(frames), &done, out_.data(), out_.size() / 2, &made);
    outFrames = static_cast<int>(made);
    return out_.data();
  }
  // What the filter still holds at the end of the range.
  const float* Flush(int& outFrames) {
    if (!soxr_) {
      outFrames = 0;
      return nullptr;
    }
    size_t made = 0;
    soxr_process(soxr_, nullptr, 0, nullptr, out_.data(), out_.size() / 2, &made);
    outFrames = static_cast<int>(made);
    return out_.data();
  }

 private:
  const int outRate_;
  soxr_t soxr_ = nullptr;
  std::vector<float> out_;
};

const TrackInfo* TrackAt(const std::vector<TrackInfo>& tracks, int32_t sector) {
  for (const TrackInfo& t : tracks) {
    if (sector >= t.firstSector && sector < t.firstSector + t.sectors) return &t;
  }
  return nullptr;
}

}  // namespace

AudioReader::AudioReader(ReadJob job, PcmSink& sink, const DriveWatcher* watcher, std::function<void(End)> onEnd)
    : job_(std::move(job)), sink_(sink), watcher_(watcher), onEnd_(std::move(onEnd)) {}

AudioReader::~AudioReader() { Stop(); }

// A finished thread stays joinable until Stop joins it, and stop_ is never cleared, so one object
// serves one run.
void AudioReader::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

// Must not be called from onEnd_, which runs on the reader thread: that thread would be joining
// itself.
void AudioReader::Stop() {
  stop_.store(true, std::memory_order_release);
  if (thread_.joinable()) thread_.join();
}

bool AudioReader::Gone() const { return watcher_ && watcher_->DiscSerial() != job_.discSerial; }

bool AudioReader::Push(const float* data, int frames) {
  while (frames > 0) {
    // Asked before every write, so a full sink delays a stop by little more than one 5 ms sleep.
    if (stop_.load(std::memory_order_acquire) || Gone()) return false;
    const int n = sink_.Write(data, frames);
    data += static_cast<size_t>(n) * 2;
    frames -= n;
    if (frames > 0) std::this_thread::sleep_for(5ms);
  }
  return true;
}

bool AudioReader::Fail(const char* what) {
  // A stop outranks a failure: once it is asked for, nothing is logged or reported.
  if (stop_.load(std::memory_order_acquire)) return false;
  log::Error("cdrom", std::string("CD play ended: ") + what);
  onEnd_(End::kFailed);
  return false;
}

void AudioReader::Run() {
  ReadRange();
  // Set after ReadRange has returned, so the disc is closed and onEnd_ is done by then.
  finished_.store(true, std::memory_order_release);
}

void AudioReader::ReadRange() {
  // One converter for the whole range, as its filter carries sound across sector borders.
  Converter converter(job_.outRate);
  if (!converter.Ok()) {
    Fail("no resampler for the card's rate");
    return;
  }
  std::unique_ptr<SectorReader> reader;
  int32_t readerAt = -1;  // the sector the reader reads next; -1 before the first seek
  std::vector<int16_t> pcm(static_cast<size_t>(kFramesPerSector) * 2);
  std::vector<float> frames(pcm.size());

  for (int32_t sector = job_.fromSector; sector < job_.toSector; ++sector) {
    if (stop_.load(std::memory_order_acquire)) return;
    if (Gone()) {
      Fail("the disc went away");
      return;
    }
    const TrackInfo* track = TrackAt(job_.tracks, sector);
    if (track && track->audio) {
      if (!reader) {
        reader = OpenSectorReader(job_.source, job_.mode);
        if (!reader) {
          Fail("the disc cannot be read");
          return;
        }
      }
      // Silent sectors leave readerAt behind, so the next audio sector seeks; consecutive ones
      // read on without a seek.
      if (readerAt != sector && !reader->Seek(sector)) {
        Fail("the disc cannot be read");
        return;
      }
      if (!reader->ReadNext(pcm.data())) {
        Fail("read error");
        return;
      }
      readerAt = sector + 1;
      for (size_t i = 0; i < pcm.size(); ++i) frames[i] = static_cast<float>(pcm[i]) / 32768.0f;
    } else {
      std::fill(frames.begin(), frames.end(), 0.0f);  // a data track sounds as silence
    }
    // With fromFrame 100, the first sector gives 488 frames, starting at float 200.
    const int skip = sector == job_.fromSector ? job_.fromFrame : 0;
    int made = 0;
    const float* out = converter.Process(frames.data() + static_cast<size_t>(skip) * 2, kFramesPerSector - skip, made);
    if (!Push(out, made)) {
      // Push also returns false for a stop, which needs no report.
      if (Gone()) Fail("the disc went away");
      return;
    }
  }
  int made = 0;
  const float* tail = converter.Flush(made);
  if (made > 0 && !Push(tail, made)) {
    if (Gone()) Fail("the disc went away");
    return;
  }
  sink_.EndOfData();
  while (!sink_.Drained()) {
    if (stop_.load(std::memory_order_acquire)) return;
    if (Gone()) {
      Fail("the disc went away");
      return;
    }
    std::this_thread::sleep_for(5ms);
  }
  if (!stop_.load(std::memory_order_acquire)) onEnd_(End::kHeard);
}

}  // namespace quimbo::cdrom
