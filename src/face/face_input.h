// The keyboard and the wheel on the face: what a key or a wheel turn at a face point asks for.
// A key that stands for a button yields that button's command, so the view runs it through the
// same command table as a click and the key does exactly what the button does. The sliders, the
// playlist and play/pause (which has no button of its own) get steps the view routes to their
// owners. Pure functions and a wheel accumulator; no widgets.
#pragma once

#include <Qt>

#include <array>
#include <cstdint>

#include "face/layout.h"

namespace quimbo {

enum class FaceInputKind {
  kNone,
  kCommand,     // value: the button's command id
  kPlayPause,   // Pause while playing, Play otherwise
  kVolumeStep,  // value: steps, + louder
  kKeyStep,     // value: steps, + higher
  kScrollRows,  // value: rows, + further down the list
};

struct FaceInput {
  FaceInputKind kind = FaceInputKind::kNone;
  int value = 0;
  int times = 1;  // a command run this many times (wheel notches on the seek bar)
  bool operator==(const FaceInput&) const = default;
};

// Z X C V B: previous, play, pause, stop, next; Space: play/pause; Left/Right: backward/forward;
// Up/Down: volume; Delete: remove the picked row; Ctrl+O: open; Ctrl+Q: Power. Keypad keys count
// as their plain keys; other modifiers (Alt, Meta, Ctrl on a plain key) take nothing.
FaceInput KeyInput(int key, Qt::KeyboardModifiers modifiers);

// What `steps` wheel notches (+ away from the user) at face point (x, y) ask for: the volume and
// key sliders one step each, the playlist (rows and scrollbar) one row each (away: up the list),
// the seek bar Forward (away) or Backward once per notch.
FaceInput WheelInput(const std::array<HotZone, kHotZoneCount>& zones, int x, int y, int steps);

// Turns wheel deltas (eighths of a degree; 120 a notch, finer from touchpads) into whole notches,
// keeping the remainder for the next delta.
class WheelNotches {
 public:
  int Add(int angleDelta);

 private:
  int remainder_ = 0;
};

}  // namespace quimbo
