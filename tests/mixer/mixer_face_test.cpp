// The mixer's face objects on a window surface: the status panel's rows, the sliders' thumbs and
// zones, the effect commands, with a test mixer behind them.
#include <gtest/gtest.h>

#include "fake_topologies.h"
#include "face/pointer_router.h"
#include "mixer/effects.h"
#include "mixer/mixer_sliders.h"
#include "mixer/status_panel.h"

namespace quimbo {
namespace {

using namespace testmixer;

// Draws the panel and sliders onto a surface filled with one marker colour, then compares pixels:
// atlas pixels show what was drawn, marker pixels what was left alone. Face joins a mixer device
// on a fake driver with the panel, sliders and effects, which share one context. Tests change the
// fake's values or the flags in Face, then draw. DrawKeyThumb has to run before DrawStatusPanel,
// since it reads the driver and the panel shows what was read.
const QColor kMarker(1, 2, 3);

// An atlas whose every pixel differs from its neighbours, so a copy from the wrong place shows.
QImage TestAtlas() {
  QImage a(kAtlasWidth, kAtlasHeight, QImage::Format_RGB32);
  for (int y = 0; y < a.height(); ++y) {
    // Blue is at least 128 here and 3 in the marker, so a pixel copied from the atlas can never
    // pass for an untouched one.
    for (int x = 0; x < a.width(); ++x) a.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 3) & 255, 128 + ((x + y) & 127)));
  }
  return a;
}

struct Face {
  Face() {
    std::vector<std::unique_ptr<MixerDriver>> drivers;
    auto d = std::make_unique<FakeMixerDriver>(CardShaped());
    fake = d.get();
    drivers.push_back(std::move(d));
    api = std::make_unique<MixerApi>(std::move(drivers));
    device.SetApi(api.get());
    // The context points at this member and the callbacks capture this, so a Face must stay where
    // it was built and cannot be copied or moved.
    context.dragMode = &dragMode;
    context.getVolume = [this] { return volume; };
    context.setVolume = [this](int32_t v) { volume = v; };
    context.getMute = [this] { return mute; };
    context.setMute = [this](bool m) { mute = m; };
    fonts.panelFont.setPixelSize(9);
  }
  // The context sees mixerReady by reference. Until this runs, panel, sliders and effects behave
  // as if there were no mixer.
  void Discover() { mixerReady = sliders.DiscoverMixer(); }
  DrawingPass Pass() { return DrawingPass{atlas, surface, fonts}; }
  // Resets only the pixels. The panel keeps its memory of the last drawn state, so the next pass
  // shows what it erases and what it merely redraws.
  void Mark() { surface = Surface(QSize(kFaceWidth, kFaceHeight), kMarker); }
  // Whether every pixel of `r` on the surface is the atlas's pixel at (sx, sy) + offset.
  bool Shows(const FaceRectXYWH& r, int sx, int sy) const {
    for (int y = 0; y < r.h; ++y) {
      for (int x = 0; x < r.w; ++x) {
        if (surface.Image().pixel(r.x + x, r.y + y) != atlas.pixel(sx + x, sy + y)) return false;
      }
    }
    return true;
  }
  bool Untouched(const FaceRectXYWH& r) const {
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        if (surface.Image().pixel(x, y) != kMarker.rgb()) return false;
      }
    }
    return true;
  }

  FakeMixerDriver* fake = nullptr;
  // Declared before device, so it is destroyed after it and the device never outlives the API it
  // uses.
  std::unique_ptr<MixerApi> api;
  MixerDevice device;
  bool mixerReady = false, cdMode = false, mute = false;
  RepeatMode repeatMode = RepeatMode::kNone;
  DragMode dragMode = DragMode::kNone;
  int32_t volume = 0;
  // Members are initialised in declaration order, so the device and flags must stand above the
  // context, and the context above the three objects that take it.
  MixerContext context{device, mixerReady, cdMode, repeatMode};
  StatusPanel panel{context};
  MixerSliders sliders{context};
  Effects effects{context};
  QImage atlas = TestAtlas();
  Surface surface{QSize(kFaceWidth, kFaceHeight), kMarker};
  FaceFonts fonts;
};

TEST(StatusPanelOnTheSurface, OnlyTheChangedRowIsErased) {
  Face f;
  f.Discover();
  ASSERT_TRUE(f.mixerReady);
  f.fake->Values(kEnvBypass) = {1};  // Normal: the state drawn first, nothing to erase
  f.sliders.DrawKeyThumb(f.Pass());   // the tick reads the driver first
  f.panel.DrawStatusPanel(f.Pass());
  EXPECT_TRUE(f.Shows(region::VoiceLabelAt, sprite::VoiceOffLabel.x, sprite::VoiceOffLabel.y));
  EXPECT_TRUE(f.Shows(region::KeyLabelAt, sprite::KeyLabel(0).x, sprite::KeyLabel(0).y));
  EXPECT_TRUE(f.Shows(region::EnvironmentLabelAt, 0, 420)) << "Normal";
  EXPECT_TRUE(f.Untouched({130, 80, 10, 10})) << "nothing changed: nothing erased";

  f.Mark();
  // Set behind the device's back; the panel learns of it only through the read in the next
  // DrawKeyThumb.
  f.fake->Values(kVoiceSwitch) = {1};  // another mixer program switches it on
  f.sliders.DrawKeyThumb(f.Pass());    // the tick's read
  f.panel.DrawStatusPanel(f.Pass());
  EXPECT_TRUE(f.Shows(region::VoiceLabelAt, sprite::VoiceOnLabel.x, sprite::VoiceOnLabel.y));
  // Erasing copies the atlas picture from the same coordinates, so source and target positions are
  // equal in these checks.
  EXPECT_TRUE(f.Shows({130, 80, 10, 10}, 130, 80)) << "the voice row erased from x 110";
  EXPECT_TRUE(f.Untouched({130, 90, 10, 10})) << "the key row is not erased";
  EXPECT_TRUE(f.Untouched({40, 100, 20, 10})) << "the environment row is not erased";
  EXPECT_TRUE(f.Untouched(region::MuteIndicator));

  f.Mark();
  f.panel.DrawStatusPanel(f.Pass());
  EXPECT_TRUE(f.Shows(region::VoiceLabelAt, sprite::VoiceOnLabel.x, sprite::VoiceOnLabel.y)) << "redrawn";
  EXPECT_TRUE(f.Untouched({130, 80, 10, 10})) << "same state: not erased again";
}

TEST(StatusPanelOnTheSurface, WithoutAMixerNotAvailableThreeTimes) {
  Face f;
  f.panel.DrawStatusPanel(f.Pass());
  for (int top : region::kStatusTextTops) {
    int written = 0;
    for (int y = top; y < top + 10; ++y) {
      for (int x = 0; x < kFaceWidth; ++x) {
        // This text comes from a font and its exact pixels depend on the machine, so the test
        // counts changed pixels and checks their right edge instead of comparing with the atlas.
        if (f.surface.Image().pixel(x, y) == kMarker.rgb()) continue;
        ++written;
        EXPECT_LE(x, region::kStatusTextRight) << "right-aligned at x 130, row " << top;
      }
    }
    EXPECT_GT(written, 10) << "row " << top;
  }
}

TEST(StatusPanelOnTheSurface, MuteAndRepeatShowOnTheNextTick) {
  Face f;
  f.panel.DrawStatusPanel(f.Pass());
  EXPECT_TRUE(f.Untouched(region::MuteIndicator));
  // Runs without Discover: mute and repeat come from the context and need no mixer.
  f.sliders.ToggleMute();
  f.repeatMode = RepeatMode::kList;
  EXPECT_TRUE(f.Untouched(region::MuteIndicator)) << "commands draw nothing";
  f.panel.DrawStatusPanel(f.Pass());
  EXPECT_TRUE(f.Shows(region::MuteLabelAt, sprite::MuteLabel.x, sprite::MuteLabel.y));
  EXPECT_TRUE(f.Shows(region::RepeatLabelAt, sprite::RepeatLabel(2).x, sprite::RepeatLabel(2).y));
  EXPECT_TRUE(f.Shows({130, 40, 10, 10}, 130, 40)) << "the whole repeat place erased";
  f.sliders.ToggleMute();
  f.repeatMode = RepeatMode::kNone;
  f.panel.DrawStatusPanel(f.Pass());
  EXPECT_TRUE(f.Shows(region::MuteIndicator, region::MuteIndicator.x, region::MuteIndicator.y)) << "erased";
  EXPECT_TRUE(f.Shows(region::RepeatIndicator, region::RepeatIndicator.x, region::RepeatIndicator.y));
}

TEST(Sliders, ThumbsLandWhereTheirValuesSay) {
  Face f;
  f.Discover();
  f.fake->Values(kKeyFader) = {0xFFFF};
  f.sliders.DrawKeyThumb(f.Pass());
  EXPECT_EQ(f.device.keyShift, 4);
  // The lowest thumb position has its top at y 110 and step 4 lifts it by 40, giving y 70. Value 0
  // reads as step -4, with no lift.
  EXPECT_TRUE(f.Shows({150, 70, 10, 10}, sprite::KeyThumb.x, sprite::KeyThumb.y));
  f.dragMode = DragMode::kKey;
  f.fake->Values(kKeyFader) = {0};
  f.sliders.DrawKeyThumb(f.Pass());
  EXPECT_TRUE(f.Shows({150, 110, 10, 10}, sprite::KeyThumbHeld.x, sprite::KeyThumbHeld.y));
  // Covers the old thumb at y 70 and the track down to the new one at y 110, so a thumb left
  // behind would show.
  EXPECT_TRUE(f.Shows({150, 70, 10, 40}, 150, 70)) << "the track is restored";

  f.volume = 0;
  f.sliders.DrawVolumeThumb(f.Pass());
  // The lowest position is y 50 and the draw offset at volume 0 is 39, giving y 11.
  EXPECT_TRUE(f.Shows({150, 11, 10, 10}, sprite::VolumeThumb.x, sprite::VolumeThumb.y)) << "a pixel below the top";
  f.volume = -3000;
  f.dragMode = DragMode::kVolume;
  f.sliders.DrawVolumeThumb(f.Pass());
  EXPECT_TRUE(f.Shows({150, 50, 10, 10}, sprite::VolumeThumbHeld.x, sprite::VolumeThumbHeld.y));
}

TEST(Sliders, ZonePressesSetTheValueAndSayWhetherTheThumbWasHit) {
  Face f;
  f.Discover();
  struct Press {
    int y;
    bool onThumb;
    uint32_t written;
  };
  // The thumb starts at step 0 (top y 90): a press on it starts a drag, elsewhere it only moves.
  for (const Press& p : {Press{95, true, 0x8080}, Press{75, false, 0xFFFF}, Press{115, false, 0x0000},
                         Press{112, true, 0x1F1F}}) {
    // The order of the presses matters, as each one moves the thumb for the next. The press at 115
    // puts its top at y 110, so 112 then hits it, and that height gives step -3, written as
    // 0x1F1F.
    EXPECT_EQ(f.sliders.KeyZoneClick(f.Pass(), 155, p.y), p.onThumb) << p.y;
    EXPECT_EQ(f.fake->Values(kKeyFader), std::vector<uint32_t>{p.written}) << p.y;
  }
  f.volume = -3000;  // thumb at the bottom
  // The thumb's top is at y 50, so a press at 12 misses but sets volume 0. That lifts the hit
  // rectangle to y 10, and the same press then hits.
  EXPECT_FALSE(f.sliders.VolumeZoneClick(f.Pass(), 155, 12));
  EXPECT_EQ(f.volume, 0);
  EXPECT_TRUE(f.sliders.VolumeZoneClick(f.Pass(), 155, 12));
  EXPECT_FALSE(f.sliders.VolumeZoneClick(f.Pass(), 155, 58));
  EXPECT_EQ(f.volume, -3000);
  const size_t writes = f.fake->Writes().size();
  // An x of 0 is far left of the slider: a drag follows the height alone.
  f.sliders.VolumeDragMove(f.Pass(), 0, 35);
  EXPECT_EQ(f.volume, -1500);
  EXPECT_EQ(f.fake->Writes().size(), writes) << "a media file: the CD line is left alone";
  f.cdMode = true;
  f.sliders.VolumeDragMove(f.Pass(), 0, 35);
  f.sliders.ToggleMute();
  // The line's maximum 0xFFFF divided by 3000 is 21 in whole numbers, and -1500 lies 1500 above
  // the bottom, so both channels get 31500.
  EXPECT_EQ(f.fake->Values(kCdVolume), (std::vector<uint32_t>{21 * 1500, 21 * 1500}));
  EXPECT_EQ(f.fake->Values(kCdMute), std::vector<uint32_t>{1});
}

TEST(EffectCommands, ActOnlyWithAMixerAndCycleTheRooms) {
  Face f;
  f.effects.ToggleVoiceSuppression();
  f.effects.ToggleEnvironment();
  // The value from before any discovery; both toggles must leave it alone.
  EXPECT_EQ(f.device.environment, -2) << "no mixer: nothing";
  f.Discover();
  f.effects.ApplyVoiceLine();
  EXPECT_EQ(f.fake->Values(kVoiceMute), std::vector<uint32_t>{0});
  ASSERT_EQ(f.device.environment, 1);
  // Starts from 1, which discovery read from the fake. After 3 the cycle wraps to 0, the normal
  // state, before the first room returns.
  for (int32_t expect : {2, 3, 0, 1}) {
    f.effects.ToggleEnvironment();
    EXPECT_EQ(f.device.environment, expect);
  }
  f.effects.ToggleVoiceSuppression();
  EXPECT_EQ(f.fake->Values(kVoiceSwitch), std::vector<uint32_t>{1});
  f.effects.ToggleVoiceSuppression();
  EXPECT_EQ(f.fake->Values(kVoiceSwitch), std::vector<uint32_t>{0});
}

}  // namespace
}  // namespace quimbo
