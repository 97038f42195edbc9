// Fakes of the player's devices for the transport and seek bar tests. They behave like the real
// ones where the transport depends on it (a set file plays at once, Pause holds the position, a
// CD play moves the drive and plays, Pause on the drive holds it) and write each call into one
// shared log, so a test can check what reached the devices and in which order.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "playback/cd_audio.h"
#include "playback/player_ports.h"
#include "playback/transport.h"
#include "playlist/playlist.h"

namespace quimbo::testing {

using CallLog = std::vector<std::string>;

inline std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

class FakeMediaPlayer : public MediaPlayerControl {
 public:
  explicit FakeMediaPlayer(CallLog& log) : log_(log) {}
  struct File {
    double duration = 0;
    int32_t width = 0;
  };
  std::map<std::string, File> files;
  std::string loaded;       // empty: nothing open
  PlayState playState = PlayState::kNothingOpen;
  double position = 0;
  bool windowShown = false;

  std::set<std::string> unplayable;  // files whose open fails: nothing is open afterwards
  std::string queued;  // the file to follow the open one; kept out of the call log
  void QueueNext(const std::string& path) override { queued = path; }
  // Most tests call OnAdvance themselves; `untold` is an advance heard whose notice is still
  // on its way.
  bool untold = false;
  bool TakeAdvance() override { return std::exchange(untold, false); }
  // The queued file's first sound is heard, as the real player has it: it is the open file.
  void HearQueued() {
    loaded = queued;
    queued.clear();
    position = 0;
  }

  void SetFileName(const std::string& path) override {
    log_.push_back("SetFileName " + path);
    const bool opens = !unplayable.count(path);
    queued.clear();
    loaded = opens ? path : "";
    playState = opens ? PlayState::kPlaying : PlayState::kNothingOpen;
    position = 0;
  }
  double GetCurrentPosition() override { return position; }
  void SetCurrentPosition(double s) override {
    log_.push_back("SetCurrentPosition " + std::to_string(s));
    position = s;
  }
  double GetDuration() override { return loaded.empty() ? 0 : files[loaded].duration; }
  int32_t GetImageSourceWidth() override { return loaded.empty() ? 0 : files[loaded].width; }
  PlayState GetPlayState() override { return playState; }
  void Play() override {
    log_.push_back("Play");
    if (playState == PlayState::kStopped || playState == PlayState::kPaused) playState = PlayState::kPlaying;
  }
  void Pause() override {
    log_.push_back("Pause");
    if (playState == PlayState::kPlaying) playState = PlayState::kPaused;
  }
  void Stop() override {
    log_.push_back("Stop");
    queued.clear();
    if (playState == PlayState::kPaused || playState == PlayState::kPlaying) playState = PlayState::kStopped;
  }
  void StepPosition(int16_t backward) override {
    log_.push_back(backward ? "StepPosition back" : "StepPosition forward");
  }
  void ShowWindow(bool shown) override { windowShown = shown; }

 private:
  CallLog& log_;
};

class FakeCd : public CdAudio {
 public:
  static constexpr uint32_t kModeStopped = 525;
  static constexpr uint32_t kModePaused = 529;

  explicit FakeCd(CallLog& log) : log_(log) {}
  bool drivePresent = true;
  uint32_t mode = kModeStopped;
  uint32_t position = 0;
  std::map<uint32_t, uint32_t> trackLengths;

  uint32_t DeviceId() const override { return id_; }
  void OpenCdDevice() override {
    if (id_ != 0) return;
    log_.push_back("OpenCdDevice");
    if (drivePresent) id_ = ++lastId_;
  }
  void CloseCdDevice() override {
    log_.push_back("CloseCdDevice");
    id_ = 0;
    mode = kModeStopped;
  }
  void StopCd() override {
    log_.push_back("StopCd");
    mode = kModeStopped;
  }
  void PlayCdRange(std::optional<uint32_t> from, uint32_t to) override {
    log_.push_back("PlayCdRange " + (from ? Hex(*from) : std::string("-")) + " " + Hex(to));
    if (id_ == 0) return;
    if (from) position = *from;
    mode = kMciModePlay;
  }
  void PauseCd() override {
    log_.push_back("PauseCd");
    if (id_ != 0 && mode == kMciModePlay) mode = kModePaused;
  }
  uint32_t QueryCdMode() override { return id_ ? mode : 0; }
  uint32_t QueryCdPosition() override { return id_ ? position : 0; }
  uint32_t QueryTrackLength(uint32_t track) override { return trackLengths[track]; }

 private:
  CallLog& log_;
  uint32_t id_ = 0;
  uint32_t lastId_ = 40;
};

class FakeCdLine : public CdLineLevels {
 public:
  explicit FakeCdLine(CallLog& log) : log_(log) {}
  void ApplyVolumeToCdLine() override { log_.push_back("ApplyVolumeToCdLine"); }
  void ApplyMuteToCdLine() override { log_.push_back("ApplyMuteToCdLine"); }

 private:
  CallLog& log_;
};

// Everything a transport test needs, wired together. Random draws come from `draws` (0..32767)
// and fail the test when it runs out.
struct PlayerRig {
  CallLog log;
  Playlist playlist;
  PlayerState state;
  FakeMediaPlayer media{log};
  FakeCd cd{log};
  FakeCdLine cdLine{log};
  std::deque<int> draws;
  bool ranOutOfDraws = false;
  PlayerContext context{playlist, state, media, cd, cdLine, [this] {
                          if (draws.empty()) {
                            ranOutOfDraws = true;
                            return 0;
                          }
                          const int r = draws.front();
                          draws.pop_front();
                          return r;
                        }};
  Transport transport{context};

  // Adds items; "a.mp3"-like paths are files of `fileSeconds`, "TrackNN.cda" CD tracks of the MSF
  // length `cdLength`.
  void Add(const std::vector<std::string>& paths, double fileSeconds = 300, uint32_t cdLength = 0x000504) {
    for (const auto& p : paths) {
      const bool cd = IsCdTrack(p);
      playlist.AppendItem({p, cd ? double(cdLength) : fileSeconds});
      if (!cd) media.files[p] = {fileSeconds, 0};
    }
  }
  void ClearLog() { log.clear(); }
};

// The draw r that PickShuffleIndex turns into index i of n.
inline int DrawFor(int i, int n) { return static_cast<int>(std::ceil(i * 32767.0 / n)) + 1; }

}  // namespace quimbo::testing
