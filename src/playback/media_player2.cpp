// Placeholder until the media engine is wired in: a player with nothing loaded.
#include "playback/media_player2.h"

namespace quimbo {

struct CMediaPlayer2::Impl {
  int32_t volume = 0;
  bool mute = false;
};

CMediaPlayer2::CMediaPlayer2() : impl_(std::make_unique<Impl>()) {}
CMediaPlayer2::~CMediaPlayer2() = default;
void CMediaPlayer2::SetFileName(const std::string&) {}
double CMediaPlayer2::GetCurrentPosition() { return 0; }
void CMediaPlayer2::SetCurrentPosition(double) {}
double CMediaPlayer2::GetDuration() { return 0; }
int32_t CMediaPlayer2::GetImageSourceWidth() { return 0; }
void CMediaPlayer2::SetAutoStart(bool) {}
void CMediaPlayer2::SetShowControls(bool) {}
void CMediaPlayer2::SetSendWarningEvents(bool) {}
void CMediaPlayer2::SetSendErrorEvents(bool) {}
int32_t CMediaPlayer2::GetPlayState() { return kPlayStateNone; }
int32_t CMediaPlayer2::GetVolume() { return impl_->volume; }
void CMediaPlayer2::SetVolume(int32_t v) { impl_->volume = v; }
bool CMediaPlayer2::GetMute() { return impl_->mute; }
void CMediaPlayer2::SetMute(bool m) { impl_->mute = m; }
void CMediaPlayer2::Play() {}
void CMediaPlayer2::Pause() {}
void CMediaPlayer2::Stop() {}
void CMediaPlayer2::StepPosition(int16_t) {}

}  // namespace quimbo
