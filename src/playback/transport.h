// Transport: the eight transport commands of the face, StartItem with which commands, the
// playlist's double-click and the end of an item start the current item, the shuffle pick, and
// the end-of-item handling (the CD device's notification and the media player's end of stream,
// both leading to AdvanceAfterEnd).
//
// The current item is the playlist's item at currentIndex; its path alone says whether the CD
// device or the media player plays it. Each command reads the media player's PlayState once,
// first. No command reports anything: a device that refuses leaves the state as if it played.
//
// Threading: UI thread only; the devices' notifications reach it there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/mci/mci_types.h"
#include "platform/profile/settings_section.h"
#include "playback/player_ports.h"
#include "playlist/item_player.h"

namespace quimbo {

// The notification codes carried by the CD device's messages.
constexpr uint32_t kMciNotifySuccessful = mci::MCI_NOTIFY_SUCCESSFUL;
constexpr uint32_t kMciNotifySuperseded = mci::MCI_NOTIFY_SUPERSEDED;
constexpr uint32_t kMciNotifyAborted = mci::MCI_NOTIFY_ABORTED;
constexpr uint32_t kMciNotifyFailure = mci::MCI_NOTIFY_FAILURE;

class Transport {
 public:
  enum class StartVariant { kStep, kPick, kAdvance };

  explicit Transport(const PlayerContext& context) : c_(context) {}

  // Command cases.
  void Play();
  void Pause();
  void Stop();
  void Repeat();
  void Previous();
  void Next();
  void Forward();
  void Backward();

  // True while the current item sounds: a file the media player plays, or a CD track that is
  // not paused. Play/pause keys choose Pause or Play by it.
  bool Playing();

  void StartItem(StartVariant variant);
  // A random index into the non-empty playlist; with `avoidCurrent` and two or more items never
  // currentIndex.
  int PickShuffleIndex(bool avoidCurrent);
  // Shows the media player's window when the loaded file has pictures, hides it otherwise.
  void SyncVideoWindow();
  // The picture follows the source: hidden for a CD track, else as SyncVideoWindow.
  void ShowSourcePicture();

  // The end of an item: the next one by the repeat mode, or a stop at the end of the list.
  void AdvanceAfterEnd();
  // The media player's queued file is heard now: its item becomes the current one.
  void OnAdvance();
  // Each timer pass, first: an advance the media player has heard but not yet said is taken,
  // and its queued file follows the list's edits (an item added, removed or cleared since).
  void KeepQueue();
  // A notification of a CD device: only SUCCESSFUL from the player's own device ends an item.
  void OnCdNotify(uint32_t code, uint32_t deviceId);
  void OnEndOfStream();
  // First step of tear-down: the player's CD device stops and closes.
  void StopCdDevice();

  // The Repeat key: the repeat mode as 0 to 3 (a number out of range is no repeat).
  void LoadSettings(const SettingsSection& settings);
  void SaveSettings(SettingsSection& settings) const;

 private:
  void StepForwardOrBack(bool forward);
  // Previous and Next: the neighbouring item, wrapping round, or a shuffle pick.
  void StepItem(bool forward);
  // The end of the list: back to its first item, stopped.
  void StopAtEndOfList();
  // Gives the media player the file; one it cannot open is named on the face for a while.
  void OpenFile(const std::string& path);
  // The item the current one's end leads to by the repeat mode (a shuffle pick made ahead is
  // kept; without one, `mayPick` draws it); -1: the end of the list, or no pick yet.
  int NextIndex(bool mayPick);
  // Names the next item to the media player while a file is current, so its sound follows
  // with no gap (a CD track is not queued: the player stops between). With `keepPick` a
  // shuffle pick made ahead stays while its item does; a new one is drawn only with `mayPick`
  // (the timer pass: a start draws nothing more than it always has).
  void QueueNextItem(bool keepPick, bool mayPick = false);
  // The media player's queue is empty (a new file, a stop, an advance).
  void ForgetQueue();
  // queuedIndex_ still names the item it was chosen as.
  bool PickHolds() const;

  PlayerContext c_;
  int failedStarts_ = 0;  // items in a row that ended because they could not be opened
  // The item chosen to follow the current one (-1: none), its path, and the file the media
  // player was given to follow (empty: none).
  int queuedIndex_ = -1;
  std::string queuedItem_;
  std::string queuedFile_;
};

// The transport as the playlist's commands and panel use it, with the measuring player (`probe`,
// a media file's length in seconds) for the lengths of files.
class TransportItemPlayer final : public ItemPlayer {
 public:
  // `tags`: the tags of what `probe` measured last.
  TransportItemPlayer(const PlayerContext& context, Transport& transport, std::function<double(const std::string&)> probe,
                      std::function<ItemTags()> tags = {})
      : c_(context), transport_(transport), probe_(std::move(probe)), tags_(std::move(tags)) {}

  void StartCurrentItem() override { transport_.StartItem(Transport::StartVariant::kPick); }
  // A CD track is measured on the player's CD device, opened for it and closed again unless a CD
  // track is the current source.
  double MeasureDuration(const std::string& path) override;
  void ShowSourcePicture() override { transport_.ShowSourcePicture(); }
  bool DisplayStripShown() const override { return c_.state.videoHidden; }
  bool HoldsSound() override;
  ItemTags MeasuredTags() override { return !lastWasFile_ ? lastCdTags_ : tags_ ? tags_() : ItemTags(); }
  // Measured on this thread by MeasureDuration until the view hands over its worker
  // (worker_loading.h); `loading` must outlive this player's use of it.
  ItemLoading& Loading() override { return *loading_; }
  void UseLoading(ItemLoading& loading) { loading_ = &loading; }

 private:
  PlayerContext c_;
  Transport& transport_;
  std::function<double(const std::string&)> probe_;
  std::function<ItemTags()> tags_;
  bool lastWasFile_ = false;
  ItemTags lastCdTags_;  // the CD-Text of the CD track measured last
  InlineLoading inline_{c_.playlist, *this};
  ItemLoading* loading_ = &inline_;
};

}  // namespace quimbo
