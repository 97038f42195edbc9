// The machine's CD audio driver ("cdaudio") as the program reaches it: made through the engine
// module at the first use, so a program that never polls nor plays a CD loads neither libcdio
// nor SDL. Its notifications are queued to the Qt UI thread and handed to onNotify there; a
// SUCCESSFUL or FAILURE of a play that a newer play on the same device has replaced is dropped
// (it arrived late and stands for nothing).
//
// Threading: UI thread only, except the poster, which any thread may call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/mci/cd_audio.h"
#include "platform/profile/settings_section.h"
#include "playback/ui_post.h"

namespace quimbo {

namespace card {
class SoundCard;
}

class CdDriver {
 public:
  // The real driver on the drive `cdDrive` names (the CD_Drive setting: empty for libcdio's
  // default drive, a device node, or a BIN/CUE image), playing on `card` (null: the program's).
  explicit CdDriver(std::string cdDrive = {}, std::shared_ptr<card::SoundCard> card = nullptr);
  // A driver the caller owns (tests); it posts through Poster().
  explicit CdDriver(mci::ICdAudio* driver);
  ~CdDriver();
  CdDriver(const CdDriver&) = delete;
  CdDriver& operator=(const CdDriver&) = delete;

  // Names the drive (as the constructor's `cdDrive`); has no effect once the driver is made.
  void SetDrive(std::string cdDrive) { cdDrive_ = std::move(cdDrive); }
  // The CD_Drive key (a device node or a BIN/CUE image; empty: the default drive), never written.
  void LoadSettings(const SettingsSection& settings) { SetDrive(settings.ReadString("CD_Drive")); }
  // The driver; nullptr when the engine module cannot be loaded (tried once only).
  mci::ICdAudio* Driver();
  // Queues a notification to the UI thread for this object; safe after the object is gone.
  mci::MciPoster Poster();

  std::function<void(uint32_t code, uint32_t deviceId)> onNotify;

 private:
  void Deliver(const mci::MciNotification& n);
  UiReceiver<CdDriver> receiver_;
  std::string cdDrive_;
  std::shared_ptr<card::SoundCard> card_;
  std::unique_ptr<mci::ICdAudio> owned_;
  mci::ICdAudio* driver_ = nullptr;
  bool tried_ = false;
};

}  // namespace quimbo
