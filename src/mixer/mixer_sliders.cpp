/*
 * Turns pointer heights and keyboard or wheel steps into a volume and a key shift, and paints both
 * thumbs from the current values. Volume and mute go through the context's setters and, in CD
 * mode, are then copied to the CD line; the key shift is stored in the shared mixer device and
 * written on to the driver. A zone click is a hit test followed by a drag move.
 */
#include "mixer/mixer_sliders.h"

#include <algorithm>

#include "face/pointer_router.h"
#include "mixer/slider_math.h"

namespace quimbo {

namespace {
QRect Q(const FaceRectXYWH& r) { return QRect(r.x, r.y, r.w, r.h); }
}  // namespace

bool MixerSliders::DiscoverMixer() {
  if (!c_.mixer.Api()) c_.mixer.UseProgramMixer();
  // The device's change messages reach the window and go to default handling.
  return c_.mixer.DiscoverMixer([](uint32_t, uint32_t) {});
}

void MixerSliders::CloseMixer() { c_.mixer.CloseMixer(); }

void MixerSliders::DrawKeyThumb(const DrawingPass& pass) {
  if (c_.mixerReady) {
    c_.mixer.ReadEnvironment();
    c_.mixer.ReadVoiceSuppression();
    c_.mixer.ReadKeyShift();
  }
  // Restoring the track from the atlas erases the thumb drawn last time, which may have stood
  // elsewhere.
  pass.surface.Blit(pass.atlas, Q(region::KeyTrack), Q(region::KeyTrack).topLeft());
  const FaceRectXYWH& thumb = c_.Drag() == DragMode::kKey ? sprite::KeyThumbHeld : sprite::KeyThumb;
  pass.surface.Blit(pass.atlas, Q(thumb), QPoint(region::KeyTrack.x, 110 - KeyOffset(c_.mixer.keyShift)));
}

void MixerSliders::DrawVolumeThumb(const DrawingPass& pass) {
  pass.surface.Blit(pass.atlas, Q(region::VolumeTrack), Q(region::VolumeTrack).topLeft());
  const FaceRectXYWH& thumb = c_.Drag() == DragMode::kVolume ? sprite::VolumeThumbHeld : sprite::VolumeThumb;
  pass.surface.Blit(pass.atlas, Q(thumb), QPoint(region::VolumeTrack.x, 50 - VolumeDrawOffset(c_.Volume())));
}

bool MixerSliders::VolumeZoneClick(const DrawingPass& pass, int x, int y) {
  const int offset = VolumeHitOffset(c_.Volume());
  // Tested before the move, which changes the volume the thumb's place comes from. At -3000 the
  // offset is 0 and the thumb's top is 50, so a press at y 35 answers false yet still asks for
  // -1500.
  const bool onThumb = FaceRectXYWH{150, 50 - offset, 10, 10}.Contains(x, y);
  VolumeDragMove(pass, x, y);
  return onThumb;
}

void MixerSliders::VolumeDragMove(const DrawingPass&, int, int y) {
  if (c_.setVolume) c_.setVolume(VolumeFromY(y));
  if (c_.cdMode) ApplyVolumeToCdLine();
}

bool MixerSliders::KeyZoneClick(const DrawingPass& pass, int x, int y) {
  const int offset = KeyOffset(c_.mixer.keyShift);
  const bool onThumb = FaceRectXYWH{150, 110 - offset, 10, 10}.Contains(x, y);
  KeyDragMove(pass, x, y);
  return onThumb;
}

void MixerSliders::KeyDragMove(const DrawingPass&, int, int y) {
  if (!c_.mixerReady) return;
  // The middle of the track, y 95, gives 0; heights above 75 hold at +4 and those below 115 at -4.
  c_.mixer.keyShift = KeyShiftFromY(y);
  c_.mixer.ApplyKeyShift();
}

void MixerSliders::StepVolume(int steps) {
  if (!c_.setVolume) return;
  c_.setVolume(std::clamp<int32_t>(c_.Volume() + steps * kVolumeStep, -3000, 0));
  if (c_.cdMode) ApplyVolumeToCdLine();
}

void MixerSliders::StepKeyShift(int steps) {
  if (!c_.mixerReady) return;
  c_.mixer.keyShift = std::clamp<int32_t>(c_.mixer.keyShift + steps, -4, 4);
  c_.mixer.ApplyKeyShift();
}

void MixerSliders::ToggleMute() {
  if (c_.setMute) c_.setMute(!c_.Mute());
  // Comes after the setter, because ApplyMuteToCdLine takes the mute from the context again.
  if (c_.cdMode) ApplyMuteToCdLine();
}


void MixerSliders::LoadSettings(const SettingsSection& settings) {
  c_.setMute(settings.ReadInt("Mute", 0) != 0);
  c_.setVolume(std::clamp<int32_t>(settings.ReadInt("Volume", 0), -3000, 0));
}

void MixerSliders::SaveSettings(SettingsSection& settings) const {
  settings.WriteInt("Mute", c_.Mute() ? 1 : 0);
  settings.WriteInt("Volume", c_.Volume());
}

}  // namespace quimbo
