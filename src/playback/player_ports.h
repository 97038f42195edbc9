// What the transport, the end-of-item handling, the seek bar and the time display work on: the
// player's state, the playlist, and the devices behind small interfaces (the media player, the
// player's CD device, the card's CD line levels), so each runs against fakes in tests.
//
// Threading: UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "face/states.h"

namespace quimbo {

class Playlist;
class CdAudio;

// The media player as the transport sees it.
class MediaPlayerControl {
 public:
  virtual ~MediaPlayerControl() = default;
  // Opens the file and starts it before returning.
  virtual void SetFileName(const std::string& path) = 0;
  // The file to follow the open one with no gap (empty: none); a new file, Stop and the queued
  // file being heard clear it.
  virtual void QueueNext(const std::string& path) = 0;
  // The queued file is heard and this was not yet said: true once for it.
  virtual bool TakeAdvance() = 0;
  virtual double GetCurrentPosition() = 0;
  virtual void SetCurrentPosition(double seconds) = 0;
  virtual double GetDuration() = 0;
  virtual int32_t GetImageSourceWidth() = 0;
  virtual PlayState GetPlayState() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  // A tenth of the duration: forward for 0, backward otherwise.
  virtual void StepPosition(int16_t backward) = 0;
  // Shows or hides the player's picture window over the display strip.
  virtual void ShowWindow(bool shown) = 0;
};

// The player's volume and mute handed to the card's CD line before a CD track starts.
class CdLineLevels {
 public:
  virtual ~CdLineLevels() = default;
  virtual void ApplyVolumeToCdLine() = 0;
  virtual void ApplyMuteToCdLine() = 0;
};

// Until the mixer hands the player's levels to the CD line, there is nothing to apply.
class NoCdLineLevels final : public CdLineLevels {
 public:
  void ApplyVolumeToCdLine() override {}
  void ApplyMuteToCdLine() override {}
};

struct PlayerState {
  bool cdMode = false;            // the current item is a CD track
  bool cdPaused = false;          // Pause pressed on a CD track, Play not yet pressed
  uint32_t cdPausePosition = 0;   // TMSF read at the last Pause
  RepeatMode repeatMode = RepeatMode::kNone;
  bool videoHidden = true;        // the display strip is drawn (no picture over it)
  // A file the media player could not open: the title strip says so for this many more passes.
  std::string cannotPlayPath;
  int cannotPlayPasses = 0;
};

// Timer passes (300 ms) the title strip shows "cannot play NAME" for.
constexpr int kCannotPlayPasses = 10;

// The collaborators, by reference; they outlive every object made with them.
struct PlayerContext {
  Playlist& playlist;
  PlayerState& state;
  MediaPlayerControl& mediaPlayer;
  CdAudio& cd;
  CdLineLevels& cdLine;
  // A pseudo-random integer 0..32767.
  std::function<int()> random;
};

}  // namespace quimbo
