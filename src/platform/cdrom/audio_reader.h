// The CD's audio reader: a thread that reads a range of sectors from the disc, ahead of the
// output, converts it to float at the card's rate and hands it to a PcmSink (the card's CD line).
// Data tracks give silence. It ends by itself when everything it read has been heard, when a
// read fails, or when the disc it was started on goes away (the drive watcher's disc serial
// changes): each ending is reported once through `onEnd`, from the reader thread, with one
// stderr line for a failure. Stop ends it without a report.
//
// Threading: Start, Stop and RequestStop on the owner's thread; the reader thread alone is the
// sink's producer. stop_ and finished_ are atomics; the watcher is only read through its atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/cdrom/cdio_drive.h"
#include "platform/cdrom/disc.h"

namespace quimbo::cdrom {

class DriveWatcher;

// Where the read sound goes: one producer (the reader thread).
class PcmSink {
 public:
  virtual ~PcmSink() = default;
  // Room for this many more interleaved stereo frames.
  virtual int Free() const = 0;
  // Copies up to `frames` frames; returns how many fitted.
  virtual int Write(const float* interleaved, int frames) = 0;
  // Nothing more follows; Drained() turns true once all of it has been heard.
  virtual void EndOfData() = 0;
  virtual bool Drained() const = 0;
};

struct ReadJob {
  DriveSource source;
  ReadMode mode = ReadMode::kAuto;
  std::vector<TrackInfo> tracks;  // the disc's table of contents
  int32_t fromSector = 0;
  int fromFrame = 0;  // frames of the first sector to skip (0..587)
  int32_t toSector = 0;  // exclusive
  uint64_t discSerial = 0;  // the disc this range belongs to
  int outRate = kCdRate;
};

class AudioReader {
 public:
  enum class End { kHeard, kFailed };
  AudioReader(ReadJob job, PcmSink& sink, const DriveWatcher* watcher, std::function<void(End)> onEnd);
  ~AudioReader();  // stops
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  void Start();
  // Ends the reader and waits for it: at most one sector read.
  void Stop();
  // Ends the reader without waiting (a real drive's read can take seconds); Finished() turns
  // true once its thread is done.
  void RequestStop() { stop_.store(true, std::memory_order_release); }
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

 private:
  void Run();
  void ReadRange();
  bool Gone() const;
  // Hands `frames` frames to the sink, waiting for room; false when stopped or the disc went away.
  bool Push(const float* data, int frames);
  bool Fail(const char* what);

  const ReadJob job_;
  PcmSink& sink_;
  const DriveWatcher* watcher_;
  std::function<void(End)> onEnd_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace quimbo::cdrom
