// CMediaPlayer2 over the media engine. The engine lives in a module loaded at the first open, so
// until then the player only holds what it is told (AutoStart, Volume, Mute) and reports nothing
// open; a module that cannot be loaded leaves it that way. The engine posts its events from its
// own threads; they are queued to the Qt application's thread and dropped there when they belong
// to an earlier file or play (their serial is not the engine's any more) or when the player is
// gone.
#include "playback/media_player2.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/media/engine_loader.h"
#include "playback/open_target.h"
#include "playback/printable_name.h"
#include "playback/ui_post.h"

namespace quimbo {

namespace {

// The engine's own numbers for its state, read here and nowhere else.
PlayState FromEngineState(int32_t state) {
  switch (state) {
    case media::kStateStopped: return PlayState::kStopped;
    case media::kStatePaused: return PlayState::kPaused;
    case media::kStatePlaying: return PlayState::kPlaying;
    default: return PlayState::kNothingOpen;
  }
}

}  // namespace

struct CMediaPlayer2::Impl {
  UiReceiver<CMediaPlayer2> receiver;  // posted events reach the player only while it lives
  std::shared_ptr<card::SoundCard> card;  // handed to the engine when it is made
  std::unique_ptr<media::IMediaEngine> engine;
  // The settings until the engine exists; the engine's own defaults.
  bool autoStart = true;
  int32_t volume = 0;
  bool mute = false;
  int pictureWidth = 0, pictureHeight = 0;
  // The tags of the open item when they are not the file's: a track of a cue sheet.
  std::optional<media::MediaTags> itemTags;
  std::optional<media::MediaTags> queuedTags;  // the same for the queued item
  // The engine's serial after the last call from here that moves it (an open, a stop): when it
  // moves on by itself, the queued file is heard.
  uint64_t ownSerial = 0;

  Impl(CMediaPlayer2* owner, std::shared_ptr<card::SoundCard> c) : receiver(owner), card(std::move(c)) {}

  // The engine, made at the first call; nullptr when the module cannot be loaded.
  media::IMediaEngine* Engine() {
    if (engine) return engine.get();
    const media::EngineEntry* entry = media::LoadedEngine();
    if (!entry) return nullptr;
    engine = entry->create(
        [to = receiver.handle()](const media::EngineEvent& e) {
          to.Post([e](CMediaPlayer2& owner) { owner.Deliver(e); });
        },
        std::move(card));
    engine->SetAutoStart(autoStart);
    engine->SetVolume(volume);
    engine->SetMute(mute);
    engine->SetPictureSize(pictureWidth, pictureHeight);
    return engine.get();
  }
};

CMediaPlayer2::CMediaPlayer2() : CMediaPlayer2(nullptr) {}
CMediaPlayer2::CMediaPlayer2(std::shared_ptr<card::SoundCard> card)
    : impl_(std::make_unique<Impl>(this, std::move(card))) {}

CMediaPlayer2::~CMediaPlayer2() {
  impl_->receiver.Disconnect();
  impl_->engine.reset();
}

void CMediaPlayer2::Deliver(const media::EngineEvent& e) {
  if (!impl_->engine || e.serial != impl_->engine->Serial()) return;
  if (e.kind == media::EngineEvent::Kind::kEndOfStream) {
    if (onEndOfStream) onEndOfStream(0);
  } else if (e.kind == media::EngineEvent::Kind::kAdvance) {
    if (TakeAdvance() && onAdvance) onAdvance();  // not when a timer pass took it already
  } else if (onPlayStateChange) {
    onPlayStateChange(FromEngineState(e.oldState), FromEngineState(e.newState));
  }
}

void CMediaPlayer2::SetFileName(const std::string& path) {
  media::IMediaEngine* e = impl_->Engine();
  const OpenTarget source = OpenTargetOf(path);
  impl_->itemTags = source.tags;
  impl_->queuedTags.reset();
  const bool opened = e && e->Open(source.file, source.range);
  impl_->ownSerial = e ? e->Serial() : 0;
  if (opened || !impl_->autoStart) return;
  // A file that cannot be played ends at once, as if heard to its end, so that a list moves on
  // past a file that vanished or is not media instead of standing still on it. The end is
  // dropped like any other when another file is set before it arrives.
  // (Without the engine module its loader has already said why once.)
  if (e) std::fprintf(stderr, "quimbo: cannot play %s\n", PrintableName(path).c_str());
  const uint64_t serial = e ? e->Serial() : 0;
  impl_->receiver.Post([serial](CMediaPlayer2& owner) {
    const media::IMediaEngine* now = owner.impl_->engine.get();
    if ((now ? now->Serial() : 0) == serial && owner.onEndOfStream) owner.onEndOfStream(0);
  });
}
void CMediaPlayer2::QueueNext(const std::string& path) {
  if (!impl_->engine) return;
  if (path.empty()) {
    impl_->queuedTags.reset();
    impl_->engine->QueueNext(std::string(), {});
    return;
  }
  const OpenTarget source = OpenTargetOf(path);
  impl_->queuedTags = source.tags;
  impl_->engine->QueueNext(source.file, source.range);
}
double CMediaPlayer2::GetCurrentPosition() { return impl_->engine ? impl_->engine->Position() : 0.0; }
void CMediaPlayer2::SetCurrentPosition(double seconds) {
  if (impl_->engine) impl_->engine->Seek(seconds);
}
double CMediaPlayer2::GetDuration() { return impl_->engine ? impl_->engine->Duration() : 0.0; }
int32_t CMediaPlayer2::GetImageSourceWidth() { return impl_->engine ? impl_->engine->ImageSourceWidth() : 0; }
media::MediaTags CMediaPlayer2::GetTags() {
  if (impl_->itemTags) return *impl_->itemTags;
  return impl_->engine ? impl_->engine->Tags() : media::MediaTags();
}
void CMediaPlayer2::SetAutoStart(bool on) {
  impl_->autoStart = on;
  if (impl_->engine) impl_->engine->SetAutoStart(on);
}
// The component has no controls of its own to show, and warning and error events are never
// sent: the settings are accepted and change nothing.
void CMediaPlayer2::SetShowControls(bool) {}
void CMediaPlayer2::SetSendWarningEvents(bool) {}
void CMediaPlayer2::SetSendErrorEvents(bool) {}
PlayState CMediaPlayer2::GetPlayState() {
  return impl_->engine ? FromEngineState(impl_->engine->State()) : PlayState::kNothingOpen;
}
int32_t CMediaPlayer2::GetVolume() { return impl_->engine ? impl_->engine->Volume() : impl_->volume; }
void CMediaPlayer2::SetVolume(int32_t volume) {
  impl_->volume = std::clamp(volume, -10000, 0);
  if (impl_->engine) impl_->engine->SetVolume(volume);
}
bool CMediaPlayer2::GetMute() { return impl_->engine ? impl_->engine->Mute() : impl_->mute; }
void CMediaPlayer2::SetMute(bool mute) {
  impl_->mute = mute;
  if (impl_->engine) impl_->engine->SetMute(mute);
}
void CMediaPlayer2::Play() {
  if (impl_->engine) impl_->engine->Play();
}
void CMediaPlayer2::Pause() {
  if (impl_->engine) impl_->engine->Pause();
}
void CMediaPlayer2::Stop() {
  if (!impl_->engine) return;
  impl_->engine->Stop();
  impl_->ownSerial = impl_->engine->Serial();
}

bool CMediaPlayer2::TakeAdvance() {
  // Only an advance moves the engine's serial without a call from here.
  if (!impl_->engine || impl_->engine->Serial() == impl_->ownSerial) return false;
  impl_->ownSerial = impl_->engine->Serial();
  impl_->itemTags = impl_->queuedTags;
  impl_->queuedTags.reset();
  return true;
}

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

void CMediaPlayer2::SetPictureSize(int width, int height) {
  impl_->pictureWidth = width;
  impl_->pictureHeight = height;
  if (impl_->engine) impl_->engine->SetPictureSize(width, height);
}

bool CMediaPlayer2::CurrentVideoFrame(media::VideoFrame& frame) {
  return impl_->engine && impl_->engine->CurrentVideoFrame(frame);
}

}  // namespace quimbo
