// The seek bar and the time display: their arithmetic as tables, and what the painters and the
// seek zone's operations copy onto the window surface and tell the devices.
#include <QImage>

#include <gtest/gtest.h>

#include "face/layout.h"
#include "playback/seek_bar.h"
#include "playback/seek_math.h"
#include "playback/time_display.h"
#include "player_fakes.h"

namespace quimbo {
namespace {

using testing::Hex;
using testing::PlayerRig;

TEST(SeekMath, ThumbOffset) {
  struct Case { double position, length; std::optional<int> offset; };
  const Case cases[] = {
      {150, 300, 130},        // a 300 s file at 150 s
      {60, 240, 65},          // a 4:00 track at 1:00
      {0, 240, 0},
      {240, 240, 260},
      {400, 240, 260},        // past the length: held at the end of the strip
      {-1, 240, 0},
      {10, 0, std::nullopt},  // no length: no thumb
      {std::nan(""), 100, std::nullopt},
      {5, std::nan(""), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ThumbOffset(c.position, c.length), c.offset) << c.position << "/" << c.length;
}

TEST(SeekMath, PointerToTarget) {
  struct Case { int x, v, dragX; };
  const Case cases[] = {{150, 130, 140}, {20, 0, 10}, {5, 0, 10}, {275, 255, 270}, {270, 250, 260}, {280, 260, 270}, {299, 260, 270}, {271, 251, 270}};
  for (const Case& c : cases) {
    EXPECT_EQ(SeekValue(c.x), c.v) << c.x;
    EXPECT_EQ(DragThumbX(c.x), c.dragX) << c.x;
  }
  EXPECT_EQ(CdSeekTarget(240, 130, 4), Tmsf(4, 2, 0, 0));   // press at 150 on 4:00: 2:00
  EXPECT_EQ(CdSeekTarget(240, 0, 4), Tmsf(4, 0, 0, 0));
  EXPECT_EQ(CdSeekTarget(245, 260, 4), Tmsf(4, 4, 5, 0));   // the end, in whole seconds
  EXPECT_EQ(CdSeekTarget(240, 255, 4), Tmsf(4, 3, 55, 0));  // trunc(235.38)
  EXPECT_DOUBLE_EQ(FileSeekTarget(300, 130), 150);
}

TEST(SeekMath, Digits) {
  struct Case { double position; int g[4]; };
  const Case cases[] = {
      {6005, {10, 0, 0, 5}},   // 100:05 shows 0 0 0 5 (the row's second 0)
      {245.9, {0, 4, 0, 5}},
      {-1, {0, 0, 0, 0}},
      {-7, {0, 0, 0, 0}},
      {std::nan(""), {0, 0, 0, 0}},
      {59 * 60 + 59, {5, 9, 5, 9}},
      {199 * 60 + 59, {19, 9, 5, 9}},
      {200 * 60, {0, 0, 0, 0}},  // from 200 minutes the tens wrap instead of reading past the row
      {1e300, {}},
  };
  for (const Case& c : cases) {
    const MinutesSeconds ms = FilePositionDigits(c.position);
    const DigitGlyphs g = TimeGlyphs(ms.minutes, ms.seconds);
    for (int i = 0; i < 4; ++i) {
      EXPECT_GE(g.glyph[i], 0) << c.position;
      EXPECT_LT(g.glyph[i], 20) << c.position;
      if (c.position < 1e12) {
        EXPECT_EQ(g.glyph[i], c.g[i]) << c.position << " digit " << i;
      }
    }
  }
}

// An atlas whose every pixel tells where it came from, so a copy can be traced to its source.
QImage TracingAtlas() {
  QImage atlas(kAtlasWidth, kAtlasHeight, QImage::Format_RGB32);
  for (int y = 0; y < kAtlasHeight; ++y)
    for (int x = 0; x < kAtlasWidth; ++x) atlas.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x >> 8) | (y >> 8) << 4));
  return atlas;
}
QPoint SourceOf(QRgb pixel) {
  return {qRed(pixel) | (qBlue(pixel) & 0xF) << 8, qGreen(pixel) | (qBlue(pixel) >> 4) << 8};
}

class PainterTest : public ::testing::Test {
 protected:
  QImage atlas = TracingAtlas();
  Surface surface{QSize(kFaceWidth, kFaceHeight), Qt::black};
  FaceFonts fonts;
  DrawingPass pass{atlas, surface, fonts};
  PlayerRig rig;
  DragMode dragMode = DragMode::kNone;
  SeekBar bar{rig.context, dragMode};
  TimeDisplay display{rig.context};

  QPoint At(int x, int y) const { return SourceOf(surface.Image().pixel(x, y)); }
};

TEST_F(PainterTest, FileThumbFollowsThePositionAndTheNoteTurns) {
  rig.Add({"a.mp3"}, 300);
  rig.transport.Play();
  rig.media.position = 150;
  bar.noteFrame = 13;
  bar.DrawSeekBar(pass);
  EXPECT_EQ(bar.seekThumbOffset, 130);
  EXPECT_EQ(bar.noteFrame, 0);
  EXPECT_EQ(At(140, 132), QPoint(0, 320));       // frame 0 of the dark note at x 140
  EXPECT_EQ(At(139, 140), QPoint(139, 140));     // the strip around it
  bar.DrawSeekBar(pass);
  EXPECT_EQ(At(140, 132), QPoint(20, 320));      // next tick, next frame
  dragMode = DragMode::kSeek;
  bar.DrawSeekBar(pass);
  EXPECT_EQ(At(140, 132), QPoint(40, 340));      // scrubbing a file: the light note
}

TEST_F(PainterTest, NoLengthShowsNoThumbAndZeroDigits) {
  surface.Blit(atlas, QRect(0, 320, 20, 17), QPoint(10, 132));  // a thumb left from before
  bar.DrawSeekBar(pass);
  EXPECT_FALSE(bar.seekThumbOffset.has_value());
  EXPECT_EQ(At(10, 132), QPoint(10, 132));
  display.DrawTimeDisplay(pass);
  for (int i = 0; i < 4; ++i) {
    const FaceRectXYWH d = region::TimeDigits[size_t(i)];
    EXPECT_EQ(At(d.x, d.y), QPoint(0, 300)) << i;
  }
}

TEST_F(PainterTest, CdThumbAndDigitsFromTheDriveAndHeldWhilePaused) {
  rig.Add({"Track04.cda"}, 0, 0x0004);  // 4:00
  rig.transport.Play();
  rig.cd.position = Tmsf(4, 1, 0, 40);
  bar.DrawSeekBar(pass);
  EXPECT_EQ(bar.seekThumbOffset, 65);
  display.DrawTimeDisplay(pass);
  EXPECT_EQ(At(35, 40), QPoint(15, 300));  // minutes' ones: 1
  rig.transport.Pause();
  rig.cd.position = Tmsf(4, 3, 0, 0);      // the drive moves (a press on the bar while paused)
  bar.DrawSeekBar(pass);
  display.DrawTimeDisplay(pass);
  EXPECT_EQ(bar.seekThumbOffset, 65);
  EXPECT_EQ(At(10 + 65, 132).y(), 320);
  EXPECT_EQ(At(35, 40), QPoint(15, 300));
}

TEST_F(PainterTest, CdPressAwayFromTheThumbPlaysFromThere) {
  rig.Add({"Track04.cda"}, 0, 0x0004);
  rig.transport.Play();
  rig.ClearLog();
  EXPECT_FALSE(bar.SeekZoneClick(pass, 150, 140));
  EXPECT_EQ(rig.log, (std::vector<std::string>{"PlayCdRange " + Hex(Tmsf(4, 2, 0, 0)) + " " + Hex(TrackEnd(4, 0x0004))}));
  // Paused: the drive moves and stays paused.
  rig.transport.Pause();
  rig.ClearLog();
  bar.SeekZoneClick(pass, 280, 140);
  EXPECT_EQ(rig.log, (std::vector<std::string>{"PlayCdRange " + Hex(Tmsf(4, 4, 0, 0)) + " " + Hex(TrackEnd(4, 0x0004)),
                                               "PauseCd"}));
}

TEST_F(PainterTest, CdDragDrawsAtOnceAndHoldsTheDriveAtEachPoint) {
  rig.Add({"Track04.cda"}, 0, 0x0004);
  rig.transport.Play();
  rig.ClearLog();
  ASSERT_TRUE(bar.SeekZoneClick(pass, 15, 140));  // the thumb at 0..20
  EXPECT_EQ(rig.log, (std::vector<std::string>{"PauseCd"}));
  dragMode = DragMode::kSeek;
  rig.ClearLog();
  bar.SeekDrag(pass, 275, 140);
  EXPECT_EQ(At(270, 132), QPoint(20, 340));  // light note frame 1, at 270
  EXPECT_EQ(rig.log, (std::vector<std::string>{"PlayCdRange " + Hex(Tmsf(4, 3, 55, 0)) + " " + Hex(TrackEnd(4, 0x0004)),
                                               "PauseCd"}));
  // The tick leaves the bar alone during a CD drag.
  surface.Blit(atlas, QRect(0, 0, 1, 1), QPoint(100, 140));
  bar.DrawSeekBar(pass);
  EXPECT_EQ(At(100, 140), QPoint(0, 0));
  rig.ClearLog();
  bar.SeekRelease(pass, 150, 140);
  EXPECT_EQ(rig.log, (std::vector<std::string>{"PlayCdRange " + Hex(Tmsf(4, 2, 0, 0)) + " " + Hex(TrackEnd(4, 0x0004))}));
}

TEST_F(PainterTest, FileThumbPressPausesDragScrubsReleaseResumes) {
  rig.Add({"a.mp3"}, 300);
  rig.transport.Play();
  rig.media.position = 150;  // thumb at 140..160
  rig.ClearLog();
  ASSERT_TRUE(bar.SeekZoneClick(pass, 155, 140));
  EXPECT_EQ(rig.log, (std::vector<std::string>{"Pause", "SetCurrentPosition " + std::to_string(300.0 * 135 / 260)}));
  dragMode = DragMode::kSeek;
  bar.SeekDrag(pass, 20, 140);
  EXPECT_EQ(rig.media.position, 0);
  bar.SeekRelease(pass, 20, 140);
  EXPECT_EQ(rig.media.playState, PlayState::kPlaying);
  EXPECT_EQ(rig.media.position, 0);

  // A paused file stays paused after the drag.
  rig.media.Pause();
  ASSERT_TRUE(bar.SeekZoneClick(pass, 15, 140));
  bar.SeekRelease(pass, 100, 140);
  EXPECT_EQ(rig.media.playState, PlayState::kPaused);
}

TEST_F(PainterTest, FilePressAwayFromTheThumbMovesAtOnceAndStartsNoDrag) {
  rig.Add({"a.mp3"}, 300);
  rig.transport.Play();
  rig.ClearLog();
  EXPECT_FALSE(bar.SeekZoneClick(pass, 150, 140));
  EXPECT_EQ(rig.log, (std::vector<std::string>{"SetCurrentPosition 150.000000"}));
  EXPECT_EQ(rig.media.playState, PlayState::kPlaying);
}

TEST_F(PainterTest, TitleIsTheCurrentItemsName) {
  rig.Add({"/music/first.mp3", "C:\\Music\\second.mp3"}, 300);
  display.DrawTimeDisplay(pass);
  const QImage one = surface.Image().copy(20, 20, 110, 15);
  bool wrote = false;
  for (int y = 0; y < 15 && !wrote; ++y)
    for (int x = 0; x < 110 && !wrote; ++x) wrote = SourceOf(one.pixel(x, y)) != QPoint(20 + x, 20 + y);
  EXPECT_TRUE(wrote) << "no title written";
  // Drawing it again draws the same pixels (the strip is restored first).
  display.DrawTimeDisplay(pass);
  EXPECT_EQ(surface.Image().copy(20, 20, 110, 15), one);
  rig.playlist.currentIndex = 1;
  display.DrawTimeDisplay(pass);
  EXPECT_NE(surface.Image().copy(20, 20, 110, 15), one);
  EXPECT_EQ(display.lastTitleIndex, 1);
  // Nothing is written outside the strip.
  for (int y = 18; y < 37; ++y) {
    EXPECT_EQ(surface.Image().pixel(19, y), qRgb(0, 0, 0)) << y;
    EXPECT_EQ(surface.Image().pixel(130, y), qRgb(0, 0, 0)) << y;
  }
}

TEST_F(PainterTest, EmptyListLeavesTheTitleStripAlone) {
  display.displayRefresh = true;
  display.DrawTimeDisplay(pass);
  EXPECT_EQ(surface.Image().pixel(20, 20), qRgb(0, 0, 0));
  EXPECT_TRUE(display.displayRefresh);
}

}  // namespace
}  // namespace quimbo
