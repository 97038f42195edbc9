// The media engine as the program reaches it across the engine module's boundary. The program
// itself links neither FFmpeg nor SDL: it loads libquimbo_engine.so the first time a file is
// opened (engine_loader.h) and gets everything through the entry table below.
//
// Threading: as MediaEngine (media_engine.h): one owner thread calls the methods; the poster is
// called from the engine's threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mci/cd_audio.h"
#include "platform/mci/wave_audio.h"
#include "platform/media/media_engine.h"
#include "platform/media/media_range.h"
#include "platform/mixer/mixer_api.h"

namespace quimbo::media {

// The methods of MediaEngine the media player component uses.
class IMediaEngine {
 public:
  virtual ~IMediaEngine() = default;
  virtual void SetAutoStart(bool on) = 0;
  // Opens `path` to play only `range` of it (MediaRange{}: all of it).
  virtual bool Open(const std::string& path, const MediaRange& range) = 0;
  // The file (its `range`) to follow the open one with no gap (MediaEngine::QueueNext); empty
  // path: none.
  virtual void QueueNext(const std::string& path, const MediaRange& range) = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual double Position() const = 0;
  virtual void Seek(double seconds) = 0;
  virtual double Duration() const = 0;
  virtual int32_t ImageSourceWidth() const = 0;
  // The open file's title, artist and album tags; empty fields without.
  virtual MediaTags Tags() const = 0;
  virtual int32_t State() const = 0;
  virtual uint64_t Serial() const = 0;
  virtual void SetVolume(int32_t volume) = 0;
  virtual int32_t Volume() const = 0;
  virtual void SetMute(bool on) = 0;
  virtual bool Mute() const = 0;
  virtual void SetPictureSize(int width, int height) = 0;
  virtual bool CurrentVideoFrame(VideoFrame& frame) = 0;
};

// Bumped whenever IMediaEngine, EngineEntry or a driver interface they hand out (ICdAudio,
// IWaveAudio) changes, so a stale module beside the program is refused instead of called through
// the wrong layout.
constexpr uint32_t kEngineAbiVersion = 11;

struct EngineEntry {
  uint32_t abiVersion;
  // `card` null: the program-wide card, taken at the first play.
  std::unique_ptr<IMediaEngine> (*create)(EventPoster poster, std::shared_ptr<card::SoundCard> card);
  double (*probeDuration)(const std::string& path);
  // The machine's "waveaudio" driver: records from the sound input, plays on `card` (null: the
  // program-wide card, taken at the first play). Notifications go to `poster` from any thread.
  std::unique_ptr<mci::IWaveAudio> (*createWaveAudio)(mci::MciPoster poster, std::shared_ptr<card::SoundCard> card);
  // The card's mixer driver, over the controls the program's card follows.
  std::unique_ptr<mixer::MixerDriver> (*createMixerDriver)();
  // The machine's "cdaudio" driver on the drive `cdDrive` names (empty: libcdio's default drive;
  // a device node; or a BIN/CUE image). Notifications go to `poster` from any thread. `card`
  // null: the program-wide card, taken at the first play.
  std::unique_ptr<mci::ICdAudio> (*createCdAudio)(mci::MciPoster poster, const std::string& cdDrive,
                                                  std::shared_ptr<card::SoundCard> card);
  // The card's playback devices by name, and the choice of one (empty: the system's default).
  std::vector<std::string> (*outputDevices)();
  void (*chooseOutputDevice)(const std::string& name);
};

// The module's one exported entry point, looked up by this name.
constexpr const char* kEngineEntrySymbol = "quimbo_engine_entry";
constexpr const char* kEngineModuleName = "libquimbo_engine.so";

}  // namespace quimbo::media

extern "C" const quimbo::media::EngineEntry* quimbo_engine_entry();
