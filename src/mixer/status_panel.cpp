#include "mixer/status_panel.h"

#include <QFontMetrics>

#include <algorithm>
#include <optional>

namespace quimbo {

namespace {

QRect Q(const FaceRectXYWH& r) { return QRect(r.x, r.y, r.w, r.h); }

// Erasing a place: its pixels of the face band copied back from the atlas.
void Erase(const DrawingPass& pass, const FaceRectXYWH& r) { pass.surface.Blit(pass.atlas, Q(r), Q(r).topLeft()); }

void Put(const DrawingPass& pass, const FaceRectXYWH& sprite, const FaceRectXYWH& at) {
  pass.surface.Blit(pass.atlas, QRect(sprite.x, sprite.y, at.w, at.h), QPoint(at.x, at.y));
}

// The atlas has a label for each mode but none: item, list, shuffle side by side.
std::optional<FaceRectXYWH> RepeatLabelOf(RepeatMode mode) {
  switch (mode) {
    case RepeatMode::kNone: break;
    case RepeatMode::kItem: return sprite::RepeatLabel(1);
    case RepeatMode::kList: return sprite::RepeatLabel(2);
    case RepeatMode::kShuffle: return sprite::RepeatLabel(3);
  }
  return std::nullopt;
}

}  // namespace

void StatusPanel::DrawEffectRows(const DrawingPass& pass) {
  MixerDevice& m = c_.mixer;
  if (m.voiceSuppression != drawnVoice_) Erase(pass, region::VoiceErase);
  drawnVoice_ = m.voiceSuppression;
  Put(pass, m.voiceSuppression != 0 ? sprite::VoiceOnLabel : sprite::VoiceOffLabel, region::VoiceLabelAt);

  if (m.keyShift != drawnKey_) Erase(pass, region::KeyErase);
  drawnKey_ = m.keyShift;
  Put(pass, sprite::KeyLabel(std::clamp(m.keyShift, -4, 4)), region::KeyLabelAt);

  if (m.environment != drawnEnvironment_) Erase(pass, region::EnvironmentIndicator);
  drawnEnvironment_ = m.environment;
  // Before the first read the state is -2: no name to show (the atlas has names for 0..3 only).
  if (m.environment >= 0 && m.environment <= 3) Put(pass, sprite::EnvironmentLabel(m.environment), region::EnvironmentLabelAt);
}

void StatusPanel::DrawStatusPanel(const DrawingPass& pass) {
  if (!c_.mixerReady) {
    const QFontMetrics metrics(pass.fonts.panelFont);
    const QString text = QStringLiteral("N/A");
    const int left = region::kStatusTextRight - metrics.horizontalAdvance(text);
    const QRect clip(QPoint(0, 0), pass.surface.Size());
    for (int top : region::kStatusTextTops) {
      pass.surface.TextOut(pass.fonts.panelFont, QColor(120, 120, 120), clip, QPoint(left, top), text);
    }
  } else {
    DrawEffectRows(pass);
  }

  const int32_t mute = c_.Mute() ? 1 : 0;
  if (mute != drawnMute_) Erase(pass, region::MuteIndicator);
  drawnMute_ = mute;
  if (mute) Put(pass, sprite::MuteLabel, region::MuteLabelAt);

  if (c_.repeatMode != drawnRepeat_) Erase(pass, region::RepeatIndicator);
  drawnRepeat_ = c_.repeatMode;
  if (const std::optional<FaceRectXYWH> label = RepeatLabelOf(c_.repeatMode)) Put(pass, *label, region::RepeatLabelAt);
}

}  // namespace quimbo
