// Threading: UI thread only (see desktop_player.h).
#include "desktop/desktop_player.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "playback/cd_audio.h"
#include "playback/command_line_files.h"
#include "playback/transport.h"
#include "playlist/playlist.h"

namespace quimbo::desktop {

namespace {

// The volume slider: 40 steps of 75 hundredths of a decibel from -3000 to 0.
constexpr int kVolumeSteps = 40;
// Steps times step size must span the range: 40 * 75 = 3000, so the top step lands exactly on 0.
constexpr int32_t kVolumeStep = 75;
constexpr int32_t kVolumeMin = -3000;

int64_t SecondsToUs(double seconds) { return static_cast<int64_t>(std::llround(seconds * 1e6)); }

// Time into the track from the packed position: 2 minutes, 30 seconds and 15 frames make 150.2 s,
// or 150200000 microseconds. Dividing by 75.0 rather than 75 keeps the fraction of a second.
int64_t CdPositionUs(uint32_t tmsf) {
  const double seconds = TmsfMinutes(tmsf) * 60.0 + TmsfSeconds(tmsf) + TmsfFrames(tmsf) / 75.0;
  return SecondsToUs(seconds);
}

}  // namespace

Status DesktopPlayer::PlaybackStatus() const {
  const PlayerState& s = c_.player.state;
  if (s.cdMode) {
    // Pause comes from the player's own flag before the drive is asked, because the query below
    // only tells playing from everything else, which counts as stopped.
    if (s.cdPaused) return Status::kPaused;
    CdAudio& cd = c_.player.cd;
    return cd.DeviceId() != 0 && cd.QueryCdMode() == kMciModePlay ? Status::kPlaying : Status::kStopped;
  }
  switch (c_.player.mediaPlayer.GetPlayState()) {
    case PlayState::kPlaying:
      return Status::kPlaying;
    case PlayState::kPaused:
      return Status::kPaused;
    case PlayState::kStopped:
    case PlayState::kNothingOpen:
      break;
  }
  return Status::kStopped;
}

Loop DesktopPlayer::LoopStatus() const {
  switch (c_.player.state.repeatMode) {
    case RepeatMode::kItem:
      return Loop::kTrack;
    case RepeatMode::kList:
    case RepeatMode::kShuffle:
      return Loop::kPlaylist;
    case RepeatMode::kNone:
      break;
  }
  return Loop::kNone;
}

bool DesktopPlayer::Shuffle() const { return c_.player.state.repeatMode == RepeatMode::kShuffle; }

void DesktopPlayer::SetLoopStatus(Loop loop) {
  Woken();
  RepeatMode& mode = c_.player.state.repeatMode;
  switch (loop) {
    case Loop::kNone:
      mode = RepeatMode::kNone;
      break;
    case Loop::kTrack:
      mode = RepeatMode::kItem;
      break;
    case Loop::kPlaylist:
      // Shuffle already reads back as kPlaylist, so a client that writes back what it read changes
      // nothing.
      if (mode != RepeatMode::kShuffle) mode = RepeatMode::kList;
      break;
  }
}

void DesktopPlayer::SetShuffle(bool on) {
  Woken();
  RepeatMode& mode = c_.player.state.repeatMode;
  if (on) {
    mode = RepeatMode::kShuffle;
  } else if (mode == RepeatMode::kShuffle) {
    // The mode before shuffle is not remembered: repeat-item, then shuffle on and off, ends in
    // repeat-list. Turning shuffle off when it was not on changes nothing.
    mode = RepeatMode::kList;
  }
}

// Maps -3000..0 to 0..1, so -1500 gives 0.5. Without a getVolume function it reads as full volume.
double DesktopPlayer::Volume() const {
  const int32_t v = std::clamp(c_.getVolume ? c_.getVolume() : 0, kVolumeMin, 0);
  return static_cast<double>(v - kVolumeMin) / -kVolumeMin;
}

// For 0.33 the product is 13.2, so step 13 is set: -3000 + 13 * 75 = -2025, which Volume() reads
// back as 0.325. NaN and infinities are dropped first, since NaN would pass through the clamp into
// lround.
void DesktopPlayer::SetVolume(double volume) {
  Woken();
  if (!std::isfinite(volume)) return;
  const int steps = static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * kVolumeSteps));
  if (c_.setVolume) c_.setVolume(kVolumeMin + steps * kVolumeStep);
  // As the slider does: a CD track's level is the card's CD line.
  if (c_.player.state.cdMode) c_.player.cdLine.ApplyVolumeToCdLine();
}

TrackInfo DesktopPlayer::Current() const {
  const Playlist& list = c_.player.playlist;
  TrackInfo t;
  // An empty list can still have a current item while `detached` is set. Otherwise the default
  // result, with present false, is what makes CanSeek refuse.
  if (list.Empty() && !list.detached) return t;
  // What is heard: the detached item while the list changed under it.
  const PlayItem& item = list.CurrentItem();
  t.present = true;
  t.index = list.currentIndex;
  t.path = item.path;
  t.cd = IsCdTrack(item.path);
  t.lengthUs = t.cd ? SecondsToUs(LengthSeconds(item)) : SecondsToUs(item.duration);
  t.fileName = DisplayName(item.path);
  t.tags = item.tags;
  return t;
}

int64_t DesktopPlayer::PositionUs() const {
  const PlayerState& s = c_.player.state;
  if (s.cdMode) {
    if (s.cdPaused) return CdPositionUs(s.cdPausePosition);
    CdAudio& cd = c_.player.cd;
    return cd.DeviceId() != 0 ? CdPositionUs(cd.QueryCdPosition()) : 0;
  }
  return SecondsToUs(std::max(0.0, c_.player.mediaPlayer.GetCurrentPosition()));
}

// These four ask only whether the list has items, so CanPause is true even when nothing plays.
bool DesktopPlayer::CanPlay() const { return !c_.player.playlist.Empty(); }
bool DesktopPlayer::CanPause() const { return !c_.player.playlist.Empty(); }
bool DesktopPlayer::CanGoNext() const { return !c_.player.playlist.Empty(); }
bool DesktopPlayer::CanGoPrevious() const { return !c_.player.playlist.Empty(); }

bool DesktopPlayer::CanSeek() const {
  const TrackInfo t = Current();
  return t.present && !t.cd && t.lengthUs > 0;
}

void DesktopPlayer::Run(Command command) {
  Woken();
  Transport& t = c_.transport;
  switch (command) {
    case Command::kPlay:
      t.Play();
      break;
    case Command::kPause:
      t.Pause();
      break;
    case Command::kPlayPause:
      if (PlaybackStatus() == Status::kPlaying) {
        t.Pause();
      } else {
        t.Play();
      }
      break;
    case Command::kStop:
      t.Stop();
      break;
    case Command::kNext:
      t.Next();
      break;
    case Command::kPrevious:
      t.Previous();
      break;
  }
}

// In a 180 s item, +15 s from 170 s goes to the next item, and -10 s from 5 s goes to 0. Landing
// exactly on the end counts as past it. SetPositionUs calls onCommand again, so that callback must
// bear being called twice for one seek.
bool DesktopPlayer::SeekBy(int64_t offsetUs) {
  Woken();
  if (!CanSeek()) return false;
  const int64_t target = PositionUs() + offsetUs;
  if (target >= Current().lengthUs) {
    c_.transport.Next();
    return true;
  }
  return SetPositionUs(std::max<int64_t>(0, target));
}

bool DesktopPlayer::SetPositionUs(int64_t positionUs) {
  Woken();
  if (!CanSeek() || positionUs < 0 || positionUs > Current().lengthUs) return false;
  c_.player.mediaPlayer.SetCurrentPosition(static_cast<double>(positionUs) / 1e6);
  return true;
}

// `then` is copied into the ended hook and kept here as well, because it is called directly when
// AppendCommandLineFiles returns false. The context's `loading` function must be set: it is called
// without a check, unlike getVolume and setVolume.
void DesktopPlayer::Open(const std::vector<std::string>& files, bool enqueue, std::FILE* err, std::function<void()> then) {
  Woken();
  ItemLoading& loading = c_.loading();
  LoadHooks hooks;
  if (then) {
    hooks.ended = [then](bool complete) {
      if (complete) then();
    };
  }
  if (enqueue) {
    if (!AppendCommandLineFiles(files, loading, err, std::move(hooks)) && then) then();
    return;
  }
  // The list is emptied in this hook and not in Open itself, so the old list stays until a file is
  // ready to replace it. The hook captures `this`, so the player must outlive the loading.
  hooks.beforeFirst = [this] {
    Playlist& list = c_.player.playlist;
    c_.transport.Stop();
    list.ClearItems();
    list.ResetIndices();
    // The player still holds the old item: Play loads the new first one.
    list.restartFromFirst = true;
    c_.displayRefresh = true;
  };
  // The flag lives inside the lambda: exchange returns true on the first call only, so the first
  // item to join starts playback and later ones do not restart it. Woken is repeated because this
  // can run well after Open called it.
  hooks.joined = [this, first = true](size_t) mutable {
    if (!std::exchange(first, false)) return;
    Woken();
    c_.transport.Play();
  };
  loading.Cancel();  // what an earlier hand-over or a Load still measures would join the new list
  if (!AppendCommandLineFiles(files, loading, err, std::move(hooks)) && then) then();
}

}  // namespace quimbo::desktop
