// Threading: UI thread only (see transport.h).
#include "playback/transport.h"

#include <algorithm>
#include <cmath>

#include "playback/cd_audio.h"
#include "playlist/playlist.h"

namespace quimbo {

namespace {

constexpr const char* kRepeatKey = "Repeat";

// The Repeat key's numbers, read and written here and nowhere else.
RepeatMode RepeatModeOfNumber(int32_t n) {
  switch (n) {
    case 1: return RepeatMode::kItem;
    case 2: return RepeatMode::kList;
    case 3: return RepeatMode::kShuffle;
    default: return RepeatMode::kNone;
  }
}

int32_t NumberOfRepeatMode(RepeatMode mode) {
  switch (mode) {
    case RepeatMode::kNone: break;
    case RepeatMode::kItem: return 1;
    case RepeatMode::kList: return 2;
    case RepeatMode::kShuffle: return 3;
  }
  return 0;
}

// Just below 1/32767 (32769 / 2^30, exact in single precision), so a draw of 32767 still lands
// on the last index.
constexpr double kShuffleFactor = 32769.0 / 1073741824.0;

uint32_t TrackOf(const PlayItem& item) { return CdTrackOf(item.path); }
uint32_t StartOf(const PlayItem& item) { return Tmsf(TrackOf(item), 0, 0, 0); }
uint32_t EndOf(const PlayItem& item) { return TrackEnd(TrackOf(item), MsfOf(item.duration)); }

}  // namespace

int Transport::PickShuffleIndex(bool avoidCurrent) {
  const int n = c_.playlist.ItemCount();
  if (n <= 1) return 0;
  for (;;) {
    const int r = c_.random() & 0x7FFF;
    const int index = static_cast<int>(std::trunc(r * kShuffleFactor * n));
    if (!avoidCurrent || index != c_.playlist.currentIndex) return index;
  }
}

void Transport::SyncVideoWindow() {
  const bool pictures = c_.mediaPlayer.GetImageSourceWidth() != 0;
  c_.mediaPlayer.ShowWindow(pictures);
  c_.state.videoHidden = !pictures;
}

void Transport::ShowSourcePicture() {
  if (c_.state.cdMode) {
    c_.mediaPlayer.ShowWindow(false);
    c_.state.videoHidden = true;
  } else {
    SyncVideoWindow();
  }
}

void Transport::StartItem(StartVariant variant) {
  Playlist& list = c_.playlist;
  PlayerState& s = c_.state;
  if (variant != StartVariant::kPick) list.topIndex = list.currentIndex;
  list.EndDetachment();
  const PlayItem item = list.ItemAt(list.currentIndex);
  s.cdMode = IsCdTrack(item.path);
  if (s.cdMode) {
    ForgetQueue();  // a CD track is not queued behind, and the media player stops
    c_.cd.OpenCdDevice();
    c_.cdLine.ApplyVolumeToCdLine();
    c_.cdLine.ApplyMuteToCdLine();
    if (variant != StartVariant::kAdvance) c_.mediaPlayer.Stop();
    if (c_.cd.DeviceId() != 0) {
      if (variant == StartVariant::kStep) c_.cd.StopCd();
      c_.cd.PlayCdRange(StartOf(item), EndOf(item));
    }
    s.cdPaused = false;
    ShowSourcePicture();
    return;
  }
  if (variant != StartVariant::kAdvance && c_.cd.DeviceId() != 0) c_.cd.CloseCdDevice();
  if (variant == StartVariant::kPick) s.cdPaused = false;
  OpenFile(item.path);
  ShowSourcePicture();
  QueueNextItem(false);
}

void Transport::Play() {
  Playlist& list = c_.playlist;
  PlayerState& s = c_.state;
  const PlayState p = c_.mediaPlayer.GetPlayState();
  if (list.Empty()) return;
  s.cdMode = IsCdTrack(list.ItemAt(list.currentIndex).path);
  const bool resumeFile = !s.cdMode && (p == PlayState::kPaused || p == PlayState::kPlaying);
  const bool resumeCd = s.cdMode && s.cdPaused;
  if (!resumeFile && !resumeCd) {
    if (s.cdMode && c_.cd.DeviceId() != 0 && c_.cd.QueryCdMode() == kMciModePlay) return;
    if (s.repeatMode == RepeatMode::kShuffle) {
      list.currentIndex = PickShuffleIndex(false);
      list.restartFromFirst = true;
    }
  }
  const PlayItem item = list.ItemAt(list.currentIndex);
  s.cdMode = IsCdTrack(item.path);
  if (s.cdMode) {
    list.EndDetachment();
    c_.cdLine.ApplyVolumeToCdLine();
    c_.cdLine.ApplyMuteToCdLine();
    ForgetQueue();  // the media player's stop empties its queue
    c_.mediaPlayer.Stop();
    s.videoHidden = true;
    c_.mediaPlayer.ShowWindow(false);
    c_.cd.OpenCdDevice();
    if (c_.cd.DeviceId() == 0) {
      s.cdPaused = false;
      return;
    }
    const uint32_t mode = c_.cd.QueryCdMode();
    if (s.cdPaused) {
      if (mode == kMciModePlay) {
        c_.cd.PlayCdRange(std::nullopt, EndOf(item));
      } else {
        c_.cd.PlayCdRange(s.cdPausePosition, EndOf(item));
      }
      s.cdPaused = false;
    } else {
      c_.cd.PlayCdRange(StartOf(item), EndOf(item));
    }
    return;
  }
  if (c_.cd.DeviceId() != 0) c_.cd.CloseCdDevice();
  s.cdPaused = false;
  if (p == PlayState::kPlaying) return;
  if (!list.restartFromFirst && (p == PlayState::kStopped || p == PlayState::kPaused)) {
    SyncVideoWindow();
    c_.mediaPlayer.Play();
    QueueNextItem(true);
    return;
  }
  list.EndDetachment();
  OpenFile(item.path);
  SyncVideoWindow();
  list.restartFromFirst = false;
  QueueNextItem(false);
}

void Transport::ForgetQueue() {
  queuedIndex_ = -1;
  queuedItem_.clear();
  queuedFile_.clear();
}

int Transport::NextIndex(bool mayPick) {
  const Playlist& list = c_.playlist;
  const int n = list.ItemCount();
  if (n == 0) return -1;
  const RepeatMode mode = c_.state.repeatMode;
  if (mode == RepeatMode::kShuffle) {
    if (queuedIndex_ >= 0 && queuedIndex_ < n) return queuedIndex_;
    return mayPick ? PickShuffleIndex(true) : -1;
  }
  // Repeat item, and a mode outside the four: the same item again.
  if (mode != RepeatMode::kNone && mode != RepeatMode::kList) return list.currentIndex;
  const int next = list.restartFromFirst ? 0 : list.currentIndex + 1;
  if (next < n) return next;
  return c_.state.repeatMode == RepeatMode::kList ? 0 : -1;
}

bool Transport::PickHolds() const {
  const Playlist& list = c_.playlist;
  return queuedIndex_ >= 0 && queuedIndex_ < list.ItemCount() && list.ItemAt(queuedIndex_).path == queuedItem_;
}

void Transport::QueueNextItem(bool keepPick, bool mayPick) {
  const Playlist& list = c_.playlist;
  if (!keepPick || !PickHolds()) queuedIndex_ = -1;
  const PlayState p = c_.mediaPlayer.GetPlayState();
  const bool fileHeld = !c_.state.cdMode && (p == PlayState::kPlaying || p == PlayState::kPaused);
  queuedIndex_ = fileHeld ? NextIndex(mayPick) : -1;
  queuedItem_ = queuedIndex_ >= 0 ? list.ItemAt(queuedIndex_).path : std::string();
  const std::string file = IsCdTrack(queuedItem_) ? std::string() : queuedItem_;
  if (file == queuedFile_) return;
  queuedFile_ = file;
  c_.mediaPlayer.QueueNext(file);
}

void Transport::KeepQueue() {
  // The advance may be heard before its notice arrives: the pass then shows the new item.
  if (c_.mediaPlayer.TakeAdvance()) OnAdvance();
  if (!c_.state.cdMode) QueueNextItem(true, true);
}

void Transport::OnAdvance() {
  Playlist& list = c_.playlist;
  const int index = queuedIndex_;
  // Its queue is empty now.
  queuedFile_.clear();
  if (c_.state.cdMode || !PickHolds()) {
    QueueNextItem(false);  // the list changed under it in the last moment: the face stays
    return;
  }
  // As the end of the item and the start of the next would have it, the file already playing.
  failedStarts_ = 0;
  if (c_.state.repeatMode == RepeatMode::kNone || c_.state.repeatMode == RepeatMode::kList) {
    list.restartFromFirst = false;
  }
  list.currentIndex = index;
  list.topIndex = index;
  list.EndDetachment();
  ShowSourcePicture();
  queuedIndex_ = -1;
  QueueNextItem(false);
}

void Transport::OpenFile(const std::string& path) {
  // A new file empties the media player's queue.
  queuedFile_.clear();
  c_.mediaPlayer.SetFileName(path);
  if (c_.mediaPlayer.GetPlayState() != PlayState::kNothingOpen) return;
  c_.state.cannotPlayPath = path;
  c_.state.cannotPlayPasses = kCannotPlayPasses;
}

bool Transport::Playing() {
  const PlayerState& s = c_.state;
  if (s.cdMode) return c_.cd.DeviceId() != 0 && !s.cdPaused && c_.cd.QueryCdMode() == kMciModePlay;
  return c_.mediaPlayer.GetPlayState() == PlayState::kPlaying;
}

void Transport::Pause() {
  PlayerState& s = c_.state;
  const PlayState p = c_.mediaPlayer.GetPlayState();
  if (s.cdMode) {
    if (c_.cd.DeviceId() != 0) {
      s.cdPausePosition = c_.cd.QueryCdPosition();
      c_.cd.PauseCd();
    }
    s.cdPaused = true;
  } else if (p == PlayState::kPlaying) {
    c_.mediaPlayer.Pause();
  }
}

void Transport::Stop() {
  PlayerState& s = c_.state;
  c_.mediaPlayer.GetPlayState();
  c_.playlist.EndDetachment();
  if (s.cdMode) {
    if (c_.cd.DeviceId() != 0) c_.cd.CloseCdDevice();
    s.cdPaused = false;
    return;
  }
  // A join heard whose notice is still on its way: the stop is the item heard's.
  if (c_.mediaPlayer.TakeAdvance()) OnAdvance();
  c_.mediaPlayer.Stop();  // which empties its queue
  ForgetQueue();
  c_.mediaPlayer.SetCurrentPosition(0);
  if (c_.playlist.Empty()) {
    c_.mediaPlayer.ShowWindow(false);
    s.videoHidden = true;
  }
}

void Transport::Repeat() {
  c_.mediaPlayer.GetPlayState();
  c_.state.repeatMode = NextRepeatMode(c_.state.repeatMode);
  // Another mode leads elsewhere: a file queued by the old one is dropped.
  QueueNextItem(false);
}

void Transport::Previous() { StepItem(false); }
void Transport::Next() { StepItem(true); }

void Transport::StepItem(bool forward) {
  Playlist& list = c_.playlist;
  c_.mediaPlayer.GetPlayState();
  if (list.Empty()) return;
  const int n = list.ItemCount();
  if (c_.state.repeatMode == RepeatMode::kShuffle) {
    list.currentIndex = PickShuffleIndex(true);
  } else {
    list.currentIndex = (list.currentIndex + (forward ? 1 : n - 1)) % n;
  }
  StartItem(StartVariant::kStep);
}

void Transport::Forward() { StepForwardOrBack(true); }
void Transport::Backward() { StepForwardOrBack(false); }

void Transport::StepForwardOrBack(bool forward) {
  c_.mediaPlayer.GetPlayState();
  if (!c_.state.cdMode) {
    if (!c_.playlist.Empty()) c_.mediaPlayer.StepPosition(forward ? 0 : 1);
    return;
  }
  if (c_.cd.DeviceId() == 0 || c_.cd.QueryCdMode() != kMciModePlay) return;
  // A CD track that plays on after the list was cleared is the detached item.
  const PlayItem item = c_.playlist.CurrentItem();
  const uint32_t position = c_.cd.QueryCdPosition();
  int m = static_cast<int>(TmsfMinutes(position));
  int s = static_cast<int>(TmsfSeconds(position));
  if (forward) {
    s += 20;
    if (s >= 60) {
      s -= 60;
      ++m;
    }
    const ItemLength length = LengthOf(item);
    if (m * 60 + s >= length.minutes * 60 + length.seconds) {
      m = length.minutes;
      s = length.seconds;
    }
  } else if (s < 20 && m == 0) {
    s = 0;
  } else {
    s -= 20;
    if (s < 0) {
      s += 60;
      --m;
    }
  }
  c_.cd.PlayCdRange(Tmsf(TrackOf(item), static_cast<uint32_t>(m), static_cast<uint32_t>(s), 0),
                    EndOf(item));
}

void Transport::StopAtEndOfList() {
  c_.playlist.StopAtEnd();
  c_.playlist.EndDetachment();
  c_.mediaPlayer.SetCurrentPosition(0);
  c_.state.cdMode = false;
  c_.state.cdPaused = false;
}

void Transport::AdvanceAfterEnd() {
  Playlist& list = c_.playlist;
  PlayerState& s = c_.state;
  const int n = list.ItemCount();
  if (n == 0) {
    if (!s.videoHidden) {
      c_.mediaPlayer.ShowWindow(false);
      s.videoHidden = true;
    }
    StopAtEndOfList();
    return;
  }
  // A shuffle pick made ahead for the queue is the one taken, while its item is there.
  if (!PickHolds()) queuedIndex_ = -1;
  const int next = NextIndex(true);
  queuedIndex_ = -1;
  if (next < 0) {
    StopAtEndOfList();  // the CD device, if open, stays open
    return;
  }
  if (s.repeatMode == RepeatMode::kNone || s.repeatMode == RepeatMode::kList) list.restartFromFirst = false;
  list.currentIndex = next;
  StartItem(StartVariant::kAdvance);
}

void Transport::OnCdNotify(uint32_t code, uint32_t deviceId) {
  // Superseded, aborted and failed plays, and other devices' notifications, end nothing. The
  // whole id is compared: device ids grow with every open, and the poller opens one per tick.
  if (code == kMciNotifySuccessful && deviceId != 0 && deviceId == c_.cd.DeviceId()) {
    AdvanceAfterEnd();
  }
}

void Transport::OnEndOfStream() {
  // An item that could not be opened ends at once (the player has nothing open). A list of which
  // nothing opens stops after one round instead of trying again for ever.
  if (c_.mediaPlayer.GetPlayState() == PlayState::kNothingOpen) {
    if (++failedStarts_ >= std::max(1, c_.playlist.ItemCount())) {
      failedStarts_ = 0;
      StopAtEndOfList();
      return;
    }
  } else {
    failedStarts_ = 0;
  }
  AdvanceAfterEnd();
}

void Transport::StopCdDevice() {
  if (c_.cd.DeviceId() != 0) c_.cd.CloseCdDevice();
}

bool TransportItemPlayer::HoldsSound() {
  const PlayerState& s = c_.state;
  if (s.cdMode) return c_.cd.DeviceId() != 0 && (s.cdPaused || c_.cd.QueryCdMode() == kMciModePlay);
  const PlayState p = c_.mediaPlayer.GetPlayState();
  return p == PlayState::kPlaying || p == PlayState::kPaused;
}

void Transport::LoadSettings(const SettingsSection& settings) {
  c_.state.repeatMode = RepeatModeOfNumber(settings.ReadInt(kRepeatKey, 0));
}

void Transport::SaveSettings(SettingsSection& settings) const {
  settings.WriteInt(kRepeatKey, NumberOfRepeatMode(c_.state.repeatMode));
}

double TransportItemPlayer::MeasureDuration(const std::string& path) {
  lastWasFile_ = !IsCdTrack(path);
  if (lastWasFile_) return probe_ ? probe_(path) : 0.0;
  CdAudio& cd = c_.cd;
  lastCdTags_ = {};
  if (cd.DeviceId() == 0) cd.OpenCdDevice();
  if (cd.DeviceId() == 0) return 0.0;
  const double duration = cd.QueryTrackLength(CdTrackOf(path));
  lastCdTags_ = cd.QueryTrackTags(CdTrackOf(path));
  if (!c_.state.cdMode) cd.CloseCdDevice();
  return duration;
}

}  // namespace quimbo
