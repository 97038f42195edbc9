// CMediaPlayer2: the media player component as the rest of the program sees it. One property or
// method per operation, with the names and value ranges the callers rely on. Two instances
// exist: mediaPlayer, which plays, and durationProbe, which only measures.
//
// The engine behind it lives in a module loaded at the first SetFileName (so start-up loads no
// decoding or sound library). Until then the player holds AutoStart, Volume and Mute, and reports
// nothing open; when the module cannot be loaded every open fails the same way.
//
// Threading: every member is called on the UI thread, and the events arrive there too (posted by
// the engine, stamped with the file they belong to, so an event of an earlier file is dropped).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "face/states.h"
#include "platform/media/media_tags.h"

namespace quimbo {

namespace card {
class SoundCard;
}
namespace media {
struct VideoFrame;
struct EngineEvent;
}

class CMediaPlayer2 {
 public:
  // Plays through the program-wide sound card, made at the first play.
  CMediaPlayer2();
  // Plays through `card` (tests give a card with a null device; they link the engine module,
  // which the player then reuses).
  explicit CMediaPlayer2(std::shared_ptr<card::SoundCard> card);
  ~CMediaPlayer2();
  CMediaPlayer2(const CMediaPlayer2&) = delete;
  CMediaPlayer2& operator=(const CMediaPlayer2&) = delete;

  // Opens the file before returning: Duration and ImageSourceWidth are valid afterwards and,
  // with AutoStart, the file is already playing.
  void SetFileName(const std::string& path);
  // The file to follow the open one with no gap (empty: none). When its first frame is heard it
  // is the open file and onAdvance is called; a new file, Stop and that advance clear it.
  void QueueNext(const std::string& path);
  // True once for each advance to the queued file: the engine has moved on (its position and
  // length are the queued file's) and onAdvance was not called for it yet; it will not be.
  bool TakeAdvance();
  double GetCurrentPosition();          // seconds heard so far
  void SetCurrentPosition(double seconds);
  double GetDuration();                 // seconds; 0 when nothing could be measured
  int32_t GetImageSourceWidth();        // 0 when the file has no picture
  media::MediaTags GetTags();           // the file's title, artist and album tags; empty without
  void SetAutoStart(bool on);
  void SetShowControls(bool on);
  void SetSendWarningEvents(bool on);
  void SetSendErrorEvents(bool on);
  PlayState GetPlayState();
  int32_t GetVolume();                  // hundredths of a decibel, -10000 to 0
  void SetVolume(int32_t volume);
  bool GetMute();
  void SetMute(bool mute);
  void Play();
  void Pause();
  void Stop();
  // Moves a tenth of the duration: forward for 0, backward otherwise.
  void StepPosition(int16_t backward);

  // The size the picture window draws; until it is set, files play without pictures.
  void SetPictureSize(int width, int height);
  // The picture due now, for the picture window; true when `frame` was replaced by a newer one.
  bool CurrentVideoFrame(media::VideoFrame& frame);

  // Events, on the UI thread (posted through the Qt application's event loop).
  std::function<void(int32_t result)> onEndOfStream;
  std::function<void(PlayState oldState, PlayState newState)> onPlayStateChange;
  // The queued file is heard now, right after the last sound of the one before.
  std::function<void()> onAdvance;

 private:
  void Deliver(const media::EngineEvent& e);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quimbo
