// The player's CD device (CdAudio) over the "cdaudio" driver: opened on demand in TMSF, one
// MCI command per operation. Every command but the open is sent without looking at its result,
// and a query that fails answers 0.
//
// Threading: UI thread only.
#pragma once

#include "playback/cd_audio.h"
#include "playback/cd_driver.h"

namespace quimbo {

class MciCdAudio final : public CdAudio {
 public:
  explicit MciCdAudio(CdDriver& driver) : driver_(driver) {}
  ~MciCdAudio() override;

  uint32_t DeviceId() const override { return cdDeviceId; }
  void OpenCdDevice() override;
  void CloseCdDevice() override;
  void StopCd() override;
  void PlayCdRange(std::optional<uint32_t> from, uint32_t to) override;
  void PauseCd() override;
  uint32_t QueryCdMode() override;
  uint32_t QueryCdPosition() override;
  uint32_t QueryTrackLength(uint32_t track) override;
  ItemTags QueryTrackTags(uint32_t track) override;

 private:
  uint32_t StatusOf(uint32_t item, uint32_t track = 0);
  CdDriver& driver_;
  uint32_t cdDeviceId = 0;
};

}  // namespace quimbo
