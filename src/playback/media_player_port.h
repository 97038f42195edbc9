// The view's media player (CMediaPlayer2 and its picture window) behind MediaPlayerControl, for
// the transport and the seek bar. Before the player is made at start-up, and after it is
// deleted at tear-down, it answers like a player with nothing open.
//
// Threading: UI thread only.
#pragma once

#include <QWidget>

#include <memory>

#include "playback/media_player2.h"
#include "playback/player_ports.h"

namespace quimbo {

class MediaPlayerPort final : public MediaPlayerControl {
 public:
  MediaPlayerPort(const std::unique_ptr<CMediaPlayer2>& player, QWidget* const& window)
      : player_(player), window_(window) {}

  void SetFileName(const std::string& path) override { if (player_) player_->SetFileName(path); }
  void QueueNext(const std::string& path) override { if (player_) player_->QueueNext(path); }
  bool TakeAdvance() override { return player_ && player_->TakeAdvance(); }
  double GetCurrentPosition() override { return player_ ? player_->GetCurrentPosition() : 0.0; }
  void SetCurrentPosition(double seconds) override { if (player_) player_->SetCurrentPosition(seconds); }
  double GetDuration() override { return player_ ? player_->GetDuration() : 0.0; }
  int32_t GetImageSourceWidth() override { return player_ ? player_->GetImageSourceWidth() : 0; }
  PlayState GetPlayState() override { return player_ ? player_->GetPlayState() : PlayState::kNothingOpen; }
  void Play() override { if (player_) player_->Play(); }
  void Pause() override { if (player_) player_->Pause(); }
  void Stop() override { if (player_) player_->Stop(); }
  void StepPosition(int16_t backward) override { if (player_) player_->StepPosition(backward); }
  void ShowWindow(bool shown) override { if (window_) window_->setVisible(shown); }

 private:
  const std::unique_ptr<CMediaPlayer2>& player_;
  QWidget* const& window_;
};

}  // namespace quimbo
