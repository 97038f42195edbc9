// CMediaPlayer2 over the media engine. The engine posts its events from its own threads; they
// are queued to the Qt application's thread and dropped there when they belong to an earlier
// file or play (their serial is not the engine's any more) or when the player is gone.
#include "playback/media_player2.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/media/media_engine.h"

namespace quimbo {

struct CMediaPlayer2::Impl {
  // Lives as long as the player; posted events hold it weakly.
  struct Receiver {
    CMediaPlayer2* owner = nullptr;
  };
  std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
  std::unique_ptr<media::MediaEngine> engine;

  Impl(CMediaPlayer2* owner, std::shared_ptr<card::SoundCard> card) {
    receiver->owner = owner;
    std::weak_ptr<Receiver> weak = receiver;
    engine = std::make_unique<media::MediaEngine>(
        [weak](const media::EngineEvent& e) {
          QCoreApplication* app = QCoreApplication::instance();
          if (!app) return;
          QMetaObject::invokeMethod(
              app,
              [weak, e] {
                const std::shared_ptr<Receiver> r = weak.lock();
                if (r && r->owner) r->owner->Deliver(e);
              },
              Qt::QueuedConnection);
        },
        std::move(card));
  }
};

CMediaPlayer2::CMediaPlayer2() : CMediaPlayer2(nullptr) {}
CMediaPlayer2::CMediaPlayer2(std::shared_ptr<card::SoundCard> card)
    : impl_(std::make_unique<Impl>(this, std::move(card))) {}

CMediaPlayer2::~CMediaPlayer2() {
  impl_->receiver->owner = nullptr;
  impl_->engine.reset();
}

void CMediaPlayer2::Deliver(const media::EngineEvent& e) {
  if (e.serial != impl_->engine->Serial()) return;
  if (e.kind == media::EngineEvent::Kind::kEndOfStream) {
    if (onEndOfStream) onEndOfStream(0);
  } else if (onPlayStateChange) {
    onPlayStateChange(e.oldState, e.newState);
  }
}

void CMediaPlayer2::SetFileName(const std::string& path) { impl_->engine->Open(path); }
double CMediaPlayer2::GetCurrentPosition() { return impl_->engine->Position(); }
void CMediaPlayer2::SetCurrentPosition(double seconds) { impl_->engine->Seek(seconds); }
double CMediaPlayer2::GetDuration() { return impl_->engine->Duration(); }
int32_t CMediaPlayer2::GetImageSourceWidth() { return impl_->engine->ImageSourceWidth(); }
void CMediaPlayer2::SetAutoStart(bool on) { impl_->engine->SetAutoStart(on); }
// The component has no controls of its own to show, and warning and error events are never
// sent: the settings are accepted and change nothing.
void CMediaPlayer2::SetShowControls(bool) {}
void CMediaPlayer2::SetSendWarningEvents(bool) {}
void CMediaPlayer2::SetSendErrorEvents(bool) {}
int32_t CMediaPlayer2::GetPlayState() {
  const int32_t s = impl_->engine->State();
  return s == media::kStateNothingOpen ? kPlayStateNone : s;
}
int32_t CMediaPlayer2::GetVolume() { return impl_->engine->Volume(); }
void CMediaPlayer2::SetVolume(int32_t volume) { impl_->engine->SetVolume(volume); }
bool CMediaPlayer2::GetMute() { return impl_->engine->Mute(); }
void CMediaPlayer2::SetMute(bool mute) { impl_->engine->SetMute(mute); }
void CMediaPlayer2::Play() { impl_->engine->Play(); }
void CMediaPlayer2::Pause() { impl_->engine->Pause(); }
void CMediaPlayer2::Stop() { impl_->engine->Stop(); }

void CMediaPlayer2::StepPosition(int16_t backward) {
  const double p = GetCurrentPosition();
  const double d = GetDuration();
  const double step = d * 0.1;
  double n;
  if (backward == 0) {
    n = p + step;
    if (n > d) n = d;
  } else {
    n = p - step;
    if (n < 0) n = 0;
  }
  SetCurrentPosition(n);
}

bool CMediaPlayer2::CurrentVideoFrame(media::VideoFrame& frame) { return impl_->engine->CurrentVideoFrame(frame); }

}  // namespace quimbo
