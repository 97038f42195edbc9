/*
 * Makes the CD driver on demand, or uses the caller's, and carries its notifications to the UI
 * thread, where Deliver filters them.
 */
#include "playback/cd_driver.h"

#include "platform/media/engine_loader.h"

namespace quimbo {

CdDriver::CdDriver(std::string cdDrive, std::shared_ptr<card::SoundCard> card)
    : receiver_(this), cdDrive_(std::move(cdDrive)), card_(std::move(card)) {}

CdDriver::CdDriver(mci::ICdAudio* driver) : receiver_(this), driver_(driver), tried_(true) {}

CdDriver::~CdDriver() {
  // Comes first, so that nothing posted while the driver stops can reach a half-destroyed object.
  receiver_.Disconnect();
  owned_.reset();  // stops a play and the drive watcher
}

mci::ICdAudio* CdDriver::Driver() {
  if (driver_ || tried_) return driver_;
  tried_ = true;
  const media::EngineEntry* entry = media::LoadedEngine();
  if (!entry) return nullptr;
  owned_ = entry->createCdAudio(Poster(), cdDrive_, card_);
  driver_ = owned_.get();
  return driver_;
}

mci::MciPoster CdDriver::Poster() {
  return [to = receiver_.handle()](const mci::MciNotification& n) {
    to.Post([n](CdDriver& owner) { owner.Deliver(n); });
  };
}

void CdDriver::Deliver(const mci::MciNotification& n) {
  const bool ending = n.code == mci::MCI_NOTIFY_SUCCESSFUL || n.code == mci::MCI_NOTIFY_FAILURE;
  // If play 5 has begun when the end of play 4 arrives, 5 != 4 drops it; other codes skip this
  // test.
  if (ending && driver_ && driver_->PlaySerial(n.device) != n.serial) return;
  if (onNotify) onNotify(n.code, n.device);
}

}  // namespace quimbo
