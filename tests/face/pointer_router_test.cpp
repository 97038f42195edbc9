/*
 * Checks how presses, moves, releases and double clicks on the face become calls on the zone
 * owners. Recorder takes the owners' place and logs calls by name, and RouterFixture wires it to a
 * PointerRouter. A press picks a zone, the owner's answer decides whether dragMode changes, and
 * moves then go to the owner of that mode until a release sets it back to kNone. The tests compare
 * whole call lists, so an extra or misplaced call fails too.
 */
#include "face/pointer_router.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quimbo {
namespace {

TEST(HotZones, EdgesAreLeftTopInclusiveAndTheZonesNeverOverlap) {
  // The second number is the zone's index in kHotZones, -1 for none. On zone 0, x = 10 and x = 289
  // hit while 9 and 290 miss, and y = 148 hits while 149 misses.
  const std::pair<std::pair<int, int>, int> cases[] = {
      {{290, 140}, -1}, {{289, 148}, 0}, {{10, 132}, 0},  {{9, 140}, -1},   {{100, 149}, -1},
      {{150, 160}, 3},  {{140, 200}, -1}, {{139, 200}, 4}, {{10, 160}, 4},   {{159, 229}, 3},
      {{160, 200}, -1}, {{150, 10}, 1},  {{150, 60}, -1}, {{155, 65}, -1},  {{155, 70}, 2},
      {{155, 119}, 2},  {{155, 120}, -1}, {{5, 5}, -1},
  };
  for (const auto& [point, zone] : cases) {
    EXPECT_EQ(HitTestZones(kHotZones, point.first, point.second), zone) << point.first << "," << point.second;
  }
  for (int y = -1; y <= kFaceHeight; ++y) {
    for (int x = -1; x <= kFaceWidth; ++x) {
      // Contains adds 0 or 1, so a sum of 2 means that two zones claim the pixel. The sweep runs
      // one pixel past the face on every side.
      int holders = 0;
      for (const HotZone& z : kHotZones) holders += z.Contains(x, y);
      ASSERT_LE(holders, 1) << x << "," << y;
    }
  }
}

// Records the calls; a zone click answers "on the thumb" as onThumb says, the way the zone
// owners answer for a press on their thumb.
struct Recorder : ZoneOperations {
  std::vector<std::string> calls;
  bool onThumb = true;
  bool Click(const char* name) {
    calls.emplace_back(name);
    return onThumb;
  }
  bool SeekZoneClick(int, int) override { return Click("SeekZoneClick"); }
  bool VolumeZoneClick(int, int) override { return Click("VolumeZoneClick"); }
  bool KeyZoneClick(int, int) override { return Click("KeyZoneClick"); }
  bool ScrollbarZoneClick(int, int) override { return Click("ScrollbarZoneClick"); }
  void PlaylistZoneClick(int, int) override { calls.emplace_back("PlaylistZoneClick"); }
  void PlaylistZoneDoubleClick(int, int) override { calls.emplace_back("PlaylistZoneDoubleClick"); }
  void SeekDrag(int, int) override { calls.emplace_back("SeekDrag"); }
  void SeekRelease(int, int) override { calls.emplace_back("SeekRelease"); }
  void VolumeDragMove(int, int) override { calls.emplace_back("VolumeDragMove"); }
  void KeyDragMove(int, int) override { calls.emplace_back("KeyDragMove"); }
  void ScrollbarDragMove(int, int) override { calls.emplace_back("ScrollbarDragMove"); }
};

struct RouterFixture : ::testing::Test {
  Recorder ops;
  bool mixerReady = true;
  // Members are built in declaration order, so ops and mixerReady must stay above router. A test
  // clears mixerReady after construction and expects the next press to notice, so the router has
  // to see the member itself, not its starting value.
  PointerRouter router{ops, kHotZones, mixerReady};
};

TEST_F(RouterFixture, PressOnAThumbStartsItsDragAndEveryReleaseEndsIt) {
  struct Case {
    int x, y;
    const char* click;
    const char* drag;
    const char* release;  // or nullptr
    DragMode mode;
  };
  const Case cases[] = {
      {100, 140, "SeekZoneClick", "SeekDrag", "SeekRelease", DragMode::kSeek},
      {155, 30, "VolumeZoneClick", "VolumeDragMove", nullptr, DragMode::kVolume},
      {155, 100, "KeyZoneClick", "KeyDragMove", nullptr, DragMode::kKey},
      {155, 200, "ScrollbarZoneClick", "ScrollbarDragMove", nullptr, DragMode::kScrollbar},
  };
  for (const Case& c : cases) {
    ops.calls.clear();
    EXPECT_TRUE(router.Press(c.x, c.y));
    EXPECT_EQ(router.dragMode, c.mode) << c.click;
    router.Move(0, 0);  // anywhere: the drag goes on wherever the pointer is
    router.Move(c.x, c.y);
    router.Release(c.x, c.y);
    std::vector<std::string> expected{c.click, c.drag, c.drag};
    // Only the seek drag tells its owner about the release; the other three just drop back to
    // kNone.
    if (c.release) expected.emplace_back(c.release);
    EXPECT_EQ(ops.calls, expected) << c.click;
    EXPECT_EQ(router.dragMode, DragMode::kNone) << c.click;
    ops.calls.clear();
    router.Move(c.x, c.y);  // no drag after the release
    EXPECT_TRUE(ops.calls.empty()) << c.click;
  }
}

TEST_F(RouterFixture, PressesOffAThumbOrOffTheZonesLeaveTheDragAlone) {
  // A volume drag left going by a release outside the view.
  ASSERT_TRUE(router.Press(155, 30));
  ASSERT_EQ(router.dragMode, DragMode::kVolume);
  // Forgets the volume press, so the list compared at the end holds only what follows it.
  ops.calls.clear();
  ops.onThumb = false;
  EXPECT_TRUE(router.Press(100, 140));
  EXPECT_EQ(router.dragMode, DragMode::kVolume);
  EXPECT_TRUE(router.Press(50, 200));  // the playlist rows never start a drag
  EXPECT_EQ(router.dragMode, DragMode::kVolume);
  EXPECT_FALSE(router.Press(5, 5));  // the bare face: the window moves
  EXPECT_EQ(router.dragMode, DragMode::kVolume);
  router.Move(1, 1);
  EXPECT_EQ(ops.calls, (std::vector<std::string>{"SeekZoneClick", "PlaylistZoneClick", "VolumeDragMove"}));
}

TEST_F(RouterFixture, WithoutAMixerTheKeyZoneTakesThePressAndDoesNothing) {
  mixerReady = false;
  // The press still returns true, which keeps it apart from one on the bare face, where false lets
  // the window move.
  EXPECT_TRUE(router.Press(155, 100));
  EXPECT_EQ(router.dragMode, DragMode::kNone);
  EXPECT_TRUE(ops.calls.empty());
}

TEST_F(RouterFixture, DoubleClickGoesOnlyToThePlaylistRows) {
  // The same point sends a press to SeekZoneClick, so the single expected call shows that a double
  // click is not shared out by zone as a press is.
  router.DoubleClick(100, 140);
  EXPECT_EQ(ops.calls, std::vector<std::string>{"PlaylistZoneDoubleClick"});
  EXPECT_EQ(router.dragMode, DragMode::kNone);
}

}  // namespace
}  // namespace quimbo
