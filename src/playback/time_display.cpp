// Threading: UI thread only (see time_display.h).
#include "playback/time_display.h"

#include <QFile>
#include <QFontMetrics>
#include <QRect>

#include "face/layout.h"
#include "playback/cd_audio.h"
#include "playback/seek_math.h"
#include "playlist/item_name.h"
#include "playlist/playlist.h"

namespace quimbo {

namespace {

QRect ToQRect(FaceRectXYWH r) { return QRect(r.x, r.y, r.w, r.h); }

void Restore(const DrawingPass& pass, FaceRectXYWH r) {
  pass.surface.Blit(pass.atlas, ToQRect(r), QPoint(r.x, r.y));
}

}  // namespace

PlayState TimeDisplay::HeardState() const {
  const PlayerState& s = c_.state;
  if (s.cdMode) {
    if (s.cdPaused) return PlayState::kPaused;
    return c_.cd.DeviceId() != 0 && c_.cd.QueryCdMode() == kMciModePlay ? PlayState::kPlaying : PlayState::kStopped;
  }
  const PlayState p = c_.mediaPlayer.GetPlayState();
  return p == PlayState::kPlaying || p == PlayState::kPaused ? p : PlayState::kStopped;
}

void TimeDisplay::DrawPlayState(const DrawingPass& pass) {
  const FaceRectXYWH at = region::PlayStateIndicator;
  const PlayState heard = HeardState();
  FaceRectXYWH from = at;  // stopped: the skin's own face
  if (heard == PlayState::kPlaying) from = sprite::PlayingLabel;
  if (heard == PlayState::kPaused) from = sprite::PausedLabel;
  if (!SpriteIsDrawn(pass.atlas, from)) from = at;
  pass.surface.Blit(pass.atlas, ToQRect(from), QPoint(at.x, at.y));
}

void TimeDisplay::DrawTimeDisplay(const DrawingPass& pass) {
  DrawPlayState(pass);
  const PlayerState& s = c_.state;
  // A paused CD track keeps the digits as they were drawn last.
  if (!(s.cdMode && s.cdPaused)) {
    MinutesSeconds ms;
    if (s.cdMode) {
      if (c_.cd.DeviceId() != 0) {
        const uint32_t p = c_.cd.QueryCdPosition();
        ms = {TmsfMinutes(p), static_cast<int>(TmsfSeconds(p))};
      }
    } else {
      ms = FilePositionDigits(c_.mediaPlayer.GetCurrentPosition());
    }
    const DigitGlyphs g = TimeGlyphs(ms.minutes, ms.seconds);
    for (int i = 0; i < 4; ++i) {
      const FaceRectXYWH at = region::TimeDigits[static_cast<size_t>(i)];
      pass.surface.Blit(pass.atlas, ToQRect(sprite::TimeDigit(g.glyph[i])), QPoint(at.x, at.y));
    }
  }
  const Playlist& list = c_.playlist;
  PlayerState& state = c_.state;
  const bool notice = state.cannotPlayPasses > 0;
  if (notice) --state.cannotPlayPasses;
  if (list.Empty() && !list.detached && !notice) return;
  if (displayRefresh) {
    displayRefresh = false;
    Restore(pass, region::DisplayStrip);
    Restore(pass, region::PlaylistArea);
  }
  // The strip goes back to the skin before every write, not only when the item changes: the
  // title is drawn with smoothed edges, and writing it again over itself would thicken them.
  Restore(pass, region::DisplayStrip);
  lastTitleIndex = list.currentIndex;
  // Names are bytes; they are shown the way the file system's names decode.
  // The name of what is heard (the detached item while the list changed under it), or for a few
  // seconds the file that could not be played.
  const QString name = notice ? QFile::decodeName(QByteArray::fromStdString(DisplayName(state.cannotPlayPath)))
                              : ItemName(list.CurrentItem());
  const QString title = notice ? QStringLiteral("cannot play %1").arg(name) : name;
  if (title != lastTitle) titleScroll = 0;
  lastTitle = title;
  const QRect clip = ToQRect(region::DisplayStrip);
  const QColor white(255, 255, 255);
  const int width = QFontMetrics(pass.fonts.titleFont).horizontalAdvance(title);
  if (width <= clip.width()) {
    pass.surface.TextOut(pass.fonts.titleFont, white, clip, clip.topLeft(), title);
    return;
  }
  // A title longer than the strip scrolls slowly, round and round with a gap, as players' title
  // strips do: the whole of it is read in turn and no letter stays cut.
  const int period = width + kTitleGap;
  const int x = clip.left() - titleScroll % period;
  pass.surface.TextOut(pass.fonts.titleFont, white, clip, QPoint(x, clip.top()), title);
  pass.surface.TextOut(pass.fonts.titleFont, white, clip, QPoint(x + period, clip.top()), title);
  titleScroll = (titleScroll + kTitleScrollStep) % period;
}

}  // namespace quimbo
