// What the card's mixer driver sets and the card's sound follows: the effect switches and
// levels, and the CD line's volume and mute. One program-wide set (Shared) drives the program's
// card; a test card may be given a set of its own.
//
// The set lives in the small module libquimbo_card_mixer.so together with the card's mixer
// driver, so that the program can find the mixer at start-up without loading the engine (FFmpeg,
// SDL); the engine module links the same library, so both see one set.
//
// Threading: every field is an atomic, written by the driver (UI thread) and read by the card's
// rendering thread once per block; relaxed order is enough, each value stands alone.
#pragma once

#include <atomic>
#include <cstdint>

namespace quimbo::card {

struct CardControls {
  // The driver's faders as last written (0 .. 0xFFFF), so that a value reads back as written.
  std::atomic<uint32_t> keyFader{0x8080};
  std::atomic<uint32_t> wetFader{0x8000};
  std::atomic<uint32_t> decayFader{0x8000};
  std::atomic<uint32_t> cdVolumeLeft{0xFFFF}, cdVolumeRight{0xFFFF};

  // What the sound follows, set from the faders and switches by the driver.
  // Voice destination: the path through voice suppression and key shift. Closed, neither acts.
  std::atomic<bool> voicePathOpen{false};
  std::atomic<bool> voiceSuppression{false};
  std::atomic<int> keySemitones{0};  // -4 .. +4
  // Environment destination.
  std::atomic<bool> environmentBypass{true};
  std::atomic<int> room{1};  // 1 hall, 2 pub, 3 stadium
  std::atomic<float> wetScale{1.0f};
  std::atomic<float> decayScale{1.0f};
  // The CD line: linear gain of each side, and mute.
  std::atomic<float> cdGainLeft{1.0f}, cdGainRight{1.0f};
  std::atomic<bool> cdMute{false};

  static CardControls& Shared();
};

}  // namespace quimbo::card
