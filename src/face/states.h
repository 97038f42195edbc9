// The states the face's objects share: what the media player is doing, how the list repeats,
// which thumb the pointer drags. One set of names for the player, the transport, the panels and
// the settings. The numbers outside the program (the settings file's Repeat key, the engine's
// play state) are converted where they are read and written, and nowhere else.
#pragma once

namespace quimbo {

// kNothingOpen: no file open yet, or the last open failed.
enum class PlayState { kStopped, kPaused, kPlaying, kNothingOpen };

// The Repeat button's modes in the order it steps through them.
enum class RepeatMode { kNone, kItem, kList, kShuffle };

constexpr RepeatMode NextRepeatMode(RepeatMode mode) {
  switch (mode) {
    case RepeatMode::kNone: return RepeatMode::kItem;
    case RepeatMode::kItem: return RepeatMode::kList;
    case RepeatMode::kList: return RepeatMode::kShuffle;
    case RepeatMode::kShuffle: break;
  }
  return RepeatMode::kNone;
}

// The thumb the pointer drags, set by a press on it and cleared by the release.
enum class DragMode { kNone, kSeek, kVolume, kKey, kScrollbar };

}  // namespace quimbo
