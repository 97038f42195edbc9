#include "app/placement.h"

#include <gtest/gtest.h>

namespace quimbo {
namespace {

TEST(ClampPosition, OffScreenAxesFallBackToAThirdEachOnItsOwn) {
  struct Case {
    Position saved;
    Position expected;
  };
  const Case cases[] = {
      {{-1, 100}, {341, 100}},     // left of the screen
      {{1024, 100}, {1024, 100}},  // exactly the width stays
      {{1025, 100}, {341, 100}},
      {{5000, 100}, {341, 100}},
      {{0, 0}, {0, 0}},
      {{100, -1}, {100, 256}},     // y on its own
      {{100, 768}, {100, 768}},
      {{100, 9000}, {100, 256}},
      {{-7, 9000}, {341, 256}},    // both at once
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClampPosition(c.saved, 1024, 768), c.expected) << c.saved.x << "," << c.saved.y;
  }
}

}  // namespace
}  // namespace quimbo
