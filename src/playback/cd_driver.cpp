#include "playback/cd_driver.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/media/engine_loader.h"

namespace quimbo {

CdDriver::CdDriver(std::string cdDrive, std::shared_ptr<card::SoundCard> card)
    : receiver_(std::make_shared<Receiver>()), cdDrive_(std::move(cdDrive)), card_(std::move(card)) {
  receiver_->owner = this;
}

CdDriver::CdDriver(mci::ICdAudio* driver) : receiver_(std::make_shared<Receiver>()), driver_(driver), tried_(true) {
  receiver_->owner = this;
}

CdDriver::~CdDriver() {
  receiver_->owner = nullptr;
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
  std::weak_ptr<Receiver> weak = receiver_;
  return [weak](const mci::MciNotification& n) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [weak, n] {
          const std::shared_ptr<Receiver> r = weak.lock();
          if (r && r->owner) r->owner->Deliver(n);
        },
        Qt::QueuedConnection);
  };
}

void CdDriver::Deliver(const mci::MciNotification& n) {
  const bool ending = n.code == mci::MCI_NOTIFY_SUCCESSFUL || n.code == mci::MCI_NOTIFY_FAILURE;
  if (ending && driver_ && driver_->PlaySerial(n.device) != n.serial) return;
  if (onNotify) onNotify(n.code, n.device);
}

}  // namespace quimbo
