// Transport: the player's state as the face sees it and the transport commands (play, pause,
// stop, repeat, previous, next, forward, backward, open), with the player's notifications.
// Owned by the view, which runs these from its command table and the player's events. UI
// thread only.
#pragma once

#include <cstdint>

namespace quimbo {

class Transport {
 public:
  // Command cases.
  void Play();
  void Pause();
  void Stop();
  void Repeat();
  void Previous();
  void Next();
  void Forward();
  void Backward();
  void OpenMediaFile();

  // The player's notifications, queued to the UI thread.
  void OnEndOfStream();
  void OnPlayStateChange(int32_t oldState, int32_t newState);
};

}  // namespace quimbo
