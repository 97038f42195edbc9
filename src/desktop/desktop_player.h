// DesktopPlayer: the player as the desktop sees it (media keys, applets, a second start): what
// plays and how far, the repeat mode as loop and shuffle, the volume on the slider's scale, and
// the transport commands. A plain object over the transport, the player's shared state and the
// volume, so it is tested with the player's fakes; the D-Bus side (mpris_service.h) only
// turns it into messages.
//
// Threading: UI thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "desktop/command_line.h"
#include "playback/player_ports.h"
#include "playlist/item_loading.h"
#include "playlist/playlist.h"

namespace quimbo {
class Transport;
}

namespace quimbo::desktop {

enum class Status { kStopped, kPaused, kPlaying };
enum class Loop { kNone, kTrack, kPlaylist };

struct TrackInfo {
  bool present = false;  // false while the list is empty
  int index = 0;
  std::string path;  // bytes
  bool cd = false;
  int64_t lengthUs = 0;
  std::string fileName;  // the name after the path's last separator (bytes)
  ItemTags tags;         // what the file's tags call it (bytes, UTF-8 as the face reads them)
};

struct DesktopContext {
  PlayerContext player;
  Transport& transport;
  // The media player's volume as the volume slider sets it (hundredths of a dB, -3000..0).
  std::function<int32_t()> getVolume;
  std::function<void(int32_t)> setVolume;
  // The way handed-over files join the list, as the command line's do (playlist/item_loading.h).
  std::function<ItemLoading&()> loading;
  // The time display's refresh flag: a list replaced under the same index redraws the title.
  bool& displayRefresh;
};

class DesktopPlayer {
 public:
  explicit DesktopPlayer(DesktopContext context) : c_(std::move(context)) {}

  Status PlaybackStatus() const;
  // The four repeat modes: none, the item (Track), the list (Playlist), shuffle (which goes on
  // for ever, so it reads as Playlist with Shuffle).
  Loop LoopStatus() const;
  bool Shuffle() const;
  // Track or None turn shuffle off; Playlist keeps it.
  void SetLoopStatus(Loop loop);
  // Off from shuffle: the list repeats, as it did.
  void SetShuffle(bool on);
  // 0..1 on the volume slider's 40 steps; a value between steps takes the nearest.
  double Volume() const;
  void SetVolume(double volume);

  TrackInfo Current() const;
  // Microseconds into the current item.
  int64_t PositionUs() const;
  bool CanPlay() const;
  bool CanPause() const;
  bool CanGoNext() const;
  bool CanGoPrevious() const;
  // Files can be moved in; a CD track only steps (Forward/Backward on the face).
  bool CanSeek() const;

  void Run(Command command);
  // Past the end goes to the next item; before the start, to the start. False: nothing moved.
  bool SeekBy(int64_t offsetUs);
  // Within 0..length of the current item only. False: nothing moved.
  bool SetPositionUs(int64_t positionUs);
  // Files another start or the desktop hands over: with `enqueue` they join the list as they are
  // measured, else they replace it when the first has been measured, and it plays, as at
  // start-up; a measuring that still runs ends first. The list stays as it was when none of them
  // can be played. `then` runs once every file has been measured (at once when none is a
  // readable file), not when the measuring is cancelled.
  void Open(const std::vector<std::string>& files, bool enqueue, std::FILE* err, std::function<void()> then = {});

  // The timer pass: whoever listens compares what it last told the desktop.
  void TimerPass() {
    if (onTimerPass) onTimerPass();
  }
  std::function<void()> onTimerPass;
  // Before each command that can change what plays or how the face looks (the face's timer pass
  // may be resting).
  std::function<void()> onCommand;

 private:
  void Woken() {
    if (onCommand) onCommand();
  }
  DesktopContext c_;
};

}  // namespace quimbo::desktop
