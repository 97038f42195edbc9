// Keys and wheel turns on the face, as tables: what each asks for.
#include <gtest/gtest.h>

#include "face/face_input.h"

namespace quimbo {
namespace {

// Builds the expected result for a button: its id as the value, and how many times it is to be
// pressed.
FaceInput Cmd(uint32_t id, int times = 1) { return {FaceInputKind::kCommand, int(id), times}; }

TEST(FaceKeys, EachKeyAsksForItsButtonOrStep) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    FaceInput expected;
  };
  // Shift and the keypad flag do not change what a key means, while Control and Alt make a
  // different chord: Ctrl+O opens, but O alone and Ctrl+X give nothing.
  const Case cases[] = {
      {Qt::Key_Z, Qt::NoModifier, Cmd(ID_BTN_PREV)},
      {Qt::Key_X, Qt::NoModifier, Cmd(ID_BTN_PLAY)},
      {Qt::Key_C, Qt::NoModifier, Cmd(ID_BTN_PAUSE)},
      {Qt::Key_V, Qt::NoModifier, Cmd(ID_BTN_STOP)},
      {Qt::Key_B, Qt::ShiftModifier, Cmd(ID_BTN_NEXT)},  // Caps or Shift: the same key
      {Qt::Key_Space, Qt::NoModifier, {FaceInputKind::kPlayPause, 0}},
      {Qt::Key_Left, Qt::KeypadModifier, Cmd(ID_BTN_BACKWARD)},
      {Qt::Key_Right, Qt::NoModifier, Cmd(ID_BTN_FORWARD)},
      {Qt::Key_Up, Qt::NoModifier, {FaceInputKind::kVolumeStep, 1}},
      {Qt::Key_Down, Qt::NoModifier, {FaceInputKind::kVolumeStep, -1}},
      {Qt::Key_Delete, Qt::KeypadModifier, Cmd(ID_BTN_PL_REMOVE)},
      {Qt::Key_O, Qt::ControlModifier, Cmd(ID_BTN_OPEN)},
      {Qt::Key_Q, Qt::ControlModifier, Cmd(ID_BTN_POWER)},
      // Nothing for other keys and other chords.
      {Qt::Key_O, Qt::NoModifier, {}},
      {Qt::Key_Q, Qt::NoModifier, {}},
      {Qt::Key_X, Qt::ControlModifier, {}},
      {Qt::Key_X, Qt::AltModifier, {}},
      {Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, {}},
      {Qt::Key_A, Qt::NoModifier, {}},
      {Qt::Key_Return, Qt::NoModifier, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyInput(c.key, c.mods), c.expected) << "key " << std::hex << c.key << " mods " << int(c.mods);
  }
}

TEST(FaceWheel, EachZoneStepsItsOwner) {
  struct Case {
    int x, y, steps;
    FaceInput expected;
  };
  // Positive steps turn away from the user. Volume and key keep the sign, and the list reverses
  // it. The buttons have no sign to carry, so it picks the button and the size becomes the count:
  // -2 gives Backward twice. Zero steps ask for nothing, even inside a zone.
  const Case cases[] = {
      {155, 30, 1, {FaceInputKind::kVolumeStep, 1}},
      {150, 10, -2, {FaceInputKind::kVolumeStep, -2}},
      {155, 100, 1, {FaceInputKind::kKeyStep, 1}},
      {155, 200, 1, {FaceInputKind::kScrollRows, -1}},  // away from the user: up the list
      {50, 200, -3, {FaceInputKind::kScrollRows, 3}},
      {100, 140, 1, Cmd(ID_BTN_FORWARD)},
      {100, 140, -2, Cmd(ID_BTN_BACKWARD, 2)},
      {100, 140, 0, {}},
      {80, 80, 1, {}},   // the bare face
      {160, 30, 1, {}},  // just right of the volume track
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WheelInput(kHotZones, c.x, c.y, c.steps), c.expected) << c.x << "," << c.y << " " << c.steps;
  }
}

TEST(FaceWheel, FineDeltasAddUpToNotches) {
  // One counter serves all the lines, so their order matters. A notch is 120 units and the rest is
  // carried over: 60 and 60 make one, 240 makes two, and -30 then -90 reach -120 and give -1.
  WheelNotches n;
  EXPECT_EQ(n.Add(60), 0);
  EXPECT_EQ(n.Add(60), 1);
  EXPECT_EQ(n.Add(240), 2);
  EXPECT_EQ(n.Add(-30), 0);
  EXPECT_EQ(n.Add(-90), -1);
  EXPECT_EQ(n.Add(-120), -1);
  EXPECT_EQ(n.Add(0), 0);
}

}  // namespace
}  // namespace quimbo
