// Threading: UI thread only (see seek_bar.h).
#include "playback/seek_bar.h"

#include <QRect>

#include "face/layout.h"
#include "playback/cd_audio.h"
#include "playback/seek_math.h"
#include "playlist/playlist.h"

namespace quimbo {

namespace {

QRect ToQRect(FaceRectXYWH r) { return QRect(r.x, r.y, r.w, r.h); }

}  // namespace

// For a CD track the length comes from the playlist item and only the position from the device, so
// with no device open the position stays 0 while the length still stands.
SeekBar::PositionLength SeekBar::CurrentPositionLength() {
  if (!c_.state.cdMode) {
    return {c_.mediaPlayer.GetCurrentPosition(), c_.mediaPlayer.GetDuration()};
  }
  PositionLength pl;
  pl.length = LengthSeconds(c_.playlist.CurrentItem());
  if (c_.cd.DeviceId() != 0) {
    const uint32_t p = c_.cd.QueryCdPosition();
    // Frames are dropped: 2 minutes 5 seconds gives 125.0.
    pl.position = TmsfMinutes(p) * 60.0 + TmsfSeconds(p);
  }
  return pl;
}

void SeekBar::DrawStrip(const DrawingPass& pass) {
  pass.surface.Blit(pass.atlas, ToQRect(region::SeekBar), QPoint(region::SeekBar.x, region::SeekBar.y));
}

void SeekBar::DrawSeekBar(const DrawingPass& pass) {
  // The note turns on every pass, even while a paused CD track holds the thumb's offset.
  noteFrame = (noteFrame + 1) % sprite::kNoteFrames;
  // A paused CD track keeps the thumb where it was.
  if (!(c_.state.cdMode && c_.state.cdPaused)) {
    const PositionLength pl = CurrentPositionLength();
    seekThumbOffset = ThumbOffset(pl.position, pl.length);
  }
  // During a CD seek drag SeekDrag draws the bar.
  if (c_.state.cdMode && dragMode_ == DragMode::kSeek) return;
  DrawStrip(pass);
  if (!seekThumbOffset) return;
  const FaceRectXYWH note = dragMode_ == DragMode::kSeek ? sprite::SeekNoteHeld(noteFrame) : sprite::SeekNote(noteFrame);
  pass.surface.Blit(pass.atlas, ToQRect(note), QPoint(region::SeekBar.x + *seekThumbOffset, region::SeekBar.y));
}

// Plays from seek value v to the track's end. PlayCdRange starts the track, so a paused one is
// paused again afterwards and cdPaused stays true.
void SeekBar::SeekCdTo(int v) {
  if (c_.cd.DeviceId() == 0) return;
  const PlayItem item = c_.playlist.CurrentItem();
  const uint32_t track = CdTrackOf(item.path);
  c_.cd.PlayCdRange(CdSeekTarget(LengthSeconds(item), v, track), TrackEnd(track, MsfOf(item.duration)));
  if (c_.state.cdPaused) c_.cd.PauseCd();
}

bool SeekBar::SeekZoneClick(const DrawingPass&, int x, int y) {
  // The thumb is worked out afresh rather than taken from seekThumbOffset, which dates from the
  // last pass.
  const PositionLength pl = CurrentPositionLength();
  const std::optional<int> o = ThumbOffset(pl.position, pl.length);
  const int left = region::SeekBar.x + o.value_or(0);
  // The thumb is 20 pixels wide, right edge excluded: at offset 130 it covers 130 to 149 from the
  // bar's left. Without a length there is no thumb to hit.
  const bool onThumb = o && x >= left && x < left + 20 && y >= region::SeekBar.y &&
                       y < region::SeekBar.y + region::SeekBar.h;
  if (onThumb) {
    if (!c_.state.cdMode) {
      // Kept for SeekRelease, which resumes the file only if it was playing when the thumb was
      // taken.
      dragStartPlayState = c_.mediaPlayer.GetPlayState();
      if (dragStartPlayState == PlayState::kPlaying) c_.mediaPlayer.Pause();
    } else if (c_.cd.DeviceId() != 0) {
      c_.cd.PauseCd();
    }
  }
  const int v = SeekValue(x);
  // A file jumps on every press, on the thumb or off it. A CD track jumps only off the thumb; on
  // it the track is just paused, and SeekDrag and SeekRelease do the seeking.
  if (!c_.state.cdMode) {
    c_.mediaPlayer.SetCurrentPosition(FileSeekTarget(c_.mediaPlayer.GetDuration(), v));
  } else if (!onThumb) {
    SeekCdTo(v);
  }
  return onThumb;
}

void SeekBar::SeekDrag(const DrawingPass& pass, int x, int) {
  const int v = SeekValue(x);
  if (!c_.state.cdMode) {
    c_.mediaPlayer.SetCurrentPosition(FileSeekTarget(c_.mediaPlayer.GetDuration(), v));
    return;
  }
  DrawStrip(pass);
  dragNoteFrame = (dragNoteFrame + 1) % sprite::kNoteFrames;
  pass.surface.Blit(pass.atlas, ToQRect(sprite::SeekNoteHeld(dragNoteFrame)), QPoint(DragThumbX(x), region::SeekBar.y));
  if (c_.cd.DeviceId() != 0) {
    const PlayItem item = c_.playlist.CurrentItem();
    const uint32_t track = CdTrackOf(item.path);
    // The play moves the device to the new position and the pause right after holds it there until
    // the next move or the release.
    c_.cd.PlayCdRange(CdSeekTarget(LengthSeconds(item), v, track), TrackEnd(track, MsfOf(item.duration)));
    c_.cd.PauseCd();
  }
}

void SeekBar::SeekRelease(const DrawingPass&, int x, int) {
  if (c_.state.cdMode) {
    // The drag left the device paused, so this plays on from the release point, unless the track
    // was already paused before the drag.
    SeekCdTo(SeekValue(x));
  } else if (dragStartPlayState == PlayState::kPlaying) {
    c_.mediaPlayer.Play();
  }
}

}  // namespace quimbo
