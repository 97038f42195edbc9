// A wave device for the recorder's tests: it records the requests it gets and writes a small
// file on Save, or fails as told.
#pragma once

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/safe_file.h"
#include "recorder/recorder_state.h"

namespace quimbo {

class FakeWaveDevice : public WaveDevice {
 public:
  uint16_t OpenNewRecording() override {
    calls.push_back("open");
    return opens ? ++lastId : 0;
  }
  void SetFormat(uint16_t, const WaveFormat& f) override {
    calls.push_back("format");
    format = f;
  }
  void SeekToStart(uint16_t) override { calls.push_back("seek start"); }
  void SeekToEnd(uint16_t) override { calls.push_back("seek end"); }
  bool Record(uint16_t id) override {
    calls.push_back("record");
    recording = id != 0;
    return id != 0;
  }
  void Stop(uint16_t) override {
    calls.push_back("stop");
    recording = false;
  }
  void Play(uint16_t) override {
    calls.push_back("play");
    recording = false;
  }
  bool Save(uint16_t, const std::string& path, std::string* error) override {
    calls.push_back("save");
    savedTo = path;
    if (!saves) {
      *error = "No space left on device";
      return false;
    }
    // Through the writer the real device uses, so a target it refuses fails here too.
    if (const int e = files::WriteFileSafely(path, "RIFF new recording")) {
      *error = std::strerror(e);
      return false;
    }
    return true;
  }
  std::optional<int64_t> PositionMs(uint16_t) override { return position; }
  bool Recording(uint16_t) override { return recording; }
  void Close(uint16_t) override {
    calls.push_back("close");
    recording = false;
  }

  bool opens = true, saves = true;
  bool recording = false;  // a take runs: set by Record, cleared by Stop, Play and Close, or by a test
  uint16_t lastId = 0;
  WaveFormat format;
  std::optional<int64_t> position = 0;
  std::string savedTo;
  std::vector<std::string> calls;
};

}  // namespace quimbo
