// The arithmetic of the volume and key sliders and of the key-shift values on the driver's key
// fader, exactly as the face has always computed it (truncations and single-precision constants
// included, since they decide which pixel a value lands on).
#pragma once

#include <cstdint>

namespace quimbo {

// ---- Volume: -3000 (quietest) .. 0 --------------------------------------------------------------
// Top of the thumb's hit rectangle is 50 - VolumeHitOffset(v).
int VolumeHitOffset(int32_t volume);
// The thumb is drawn at 50 - VolumeDrawOffset(v): one less than the hit offset at many levels.
int VolumeDrawOffset(int32_t volume);
// The volume for a pointer at face height y.
int32_t VolumeFromY(int y);
// The CD line's fader value for a volume: the full maximum at 0, else (max / 3000) × (v + 3000).
uint32_t CdLineValue(int32_t volume, uint32_t maximum);

// ---- Key shift: -4 .. +4 ------------------------------------------------------------------------
// The thumb's top is 110 - KeyOffset(k).
int KeyOffset(int32_t keyShift);
int32_t KeyShiftFromY(int y);
// The value written to the key fader for a step, and the step a read value stands for.
uint32_t KeyValueOf(int32_t keyShift);
int32_t KeyShiftOf(uint32_t value);

}  // namespace quimbo
