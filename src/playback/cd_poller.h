// PollCdDrive, the timer tick's last step: while polling is on and the player holds no CD
// device, it opens a short-lived device of its own, lists the tracks of a disc that has appeared
// (Track01.cda ... at the end of the playlist, each with its MSF length and titled "Performer –
// Title" from the disc's CD-Text when it has some) and takes every CD item
// out again once it sees the tray open. Each call costs a few lookups of what the drive watcher
// last saw; it never waits on the drive.
//
// Threading: UI thread only.
#pragma once

#include "playback/cd_audio.h"
#include "playback/cd_driver.h"
#include "platform/profile/settings_section.h"
#include "playlist/playlist.h"

namespace quimbo {

class CdPoller {
 public:
  CdPoller(CdDriver& driver, Playlist& playlist, const CdAudio& player)
      : driver_(driver), playlist_(playlist), player_(player) {}

  void PollCdDrive();

  // The Check_Audio_CD setting: polling is off while false.
  bool checkAudioCd = false;
  // The Check_Audio_CD key (any number but 0 is on), which only a person writes.
  void LoadSettings(const SettingsSection& settings) { checkAudioCd = settings.ReadInt("Check_Audio_CD", 0) != 0; }
  bool cdTracksListed = false;

 private:
  CdDriver& driver_;
  Playlist& playlist_;
  const CdAudio& player_;
};

// The item name of track i: "Track0%d.cda" below 10, "Track%d.cda" from 10 on.
std::string CdTrackName(int track);

}  // namespace quimbo
