// The engine module's entry: hands out MediaEngine behind IMediaEngine, and the duration probe.
#include "platform/media/engine_api.h"
#include "platform/card/sdl_backend.h"
#include "platform/mci/cd_audio_device.h"
#include "platform/mixer/card_mixer_entry.h"

#include "platform/mci/wave_audio_device.h"

namespace quimbo::media {
namespace {

// Owns its MediaEngine by value, so deleting it through IMediaEngine's virtual destructor destroys
// the engine too. Callers reach it through virtual calls alone; a method added to the interface
// needs its override here and a new kEngineAbiVersion.
class EngineAdapter final : public IMediaEngine {
 public:
  EngineAdapter(EventPoster poster, std::shared_ptr<card::SoundCard> card)
      : engine_(std::move(poster), std::move(card)) {}
  // These overrides pass arguments and results through unchanged and take no lock, so
  // MediaEngine's own threading rules apply to the adapter.
  void SetAutoStart(bool on) override { engine_.SetAutoStart(on); }
  bool Open(const std::string& path, const MediaRange& range) override { return engine_.Open(path, range); }
  void QueueNext(const std::string& path, const MediaRange& range) override { engine_.QueueNext(path, range); }
  void Play() override { engine_.Play(); }
  void Pause() override { engine_.Pause(); }
  void Stop() override { engine_.Stop(); }
  double Position() const override { return engine_.Position(); }
  void Seek(double seconds) override { engine_.Seek(seconds); }
  double Duration() const override { return engine_.Duration(); }
  int32_t ImageSourceWidth() const override { return engine_.ImageSourceWidth(); }
  MediaTags Tags() const override { return engine_.Tags(); }
  int32_t State() const override { return engine_.State(); }
  uint64_t Serial() const override { return engine_.Serial(); }
  void SetVolume(int32_t volume) override { engine_.SetVolume(volume); }
  int32_t Volume() const override { return engine_.Volume(); }
  void SetMute(bool on) override { engine_.SetMute(on); }
  bool Mute() const override { return engine_.Mute(); }
  void SetPictureSize(int width, int height) override { engine_.SetPictureSize(width, height); }
  bool CurrentVideoFrame(VideoFrame& frame) override { return engine_.CurrentVideoFrame(frame); }

 private:
  MediaEngine engine_;
};

std::unique_ptr<IMediaEngine> Create(EventPoster poster, std::shared_ptr<card::SoundCard> card) {
  return std::make_unique<EngineAdapter>(std::move(poster), std::move(card));
}

// Asks for the mixer's entry at the call, so the table below needs only this function's address
// and can stay constexpr.
std::unique_ptr<mixer::MixerDriver> CreateMixerDriver() { return quimbo_card_mixer_entry()->createDriver(); }

// The values must follow the order of EngineEntry's fields. The version is the one this module was
// compiled with, which the loader compares with its own.
constexpr EngineEntry kEntry{kEngineAbiVersion, &Create,          &ProbeDuration,
                             &mci::CreateWaveAudio, &CreateMixerDriver, &mci::CreateCdAudio,
                             &card::OutputDeviceNames, &card::SetOutputDeviceName};

}  // namespace
}  // namespace quimbo::media

// C linkage keeps the name as kEngineEntrySymbol spells it, and default visibility exports it even
// from a build that hides symbols. The table is static: callers must not free it.
extern "C" __attribute__((visibility("default"))) const quimbo::media::EngineEntry* quimbo_engine_entry() {
  return &quimbo::media::kEntry;
}
