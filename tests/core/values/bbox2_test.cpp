/*
 * Checks that a box's axes can be put in order and that a box can be cut to limits, comparing the
 * resulting corners exactly.
 */
#include "core/values/bbox2.h"

#include <gtest/gtest.h>

namespace {

BBox2C box(float x0, float y0, float x1, float y1) {
  return BBox2C(Vector2C(x0, y0), Vector2C(x1, y1));
}

}  // namespace

TEST(BBox2Test, NormalizeSwapsInvertedAxes) {
  EXPECT_EQ(box(5, 1, 2, 4).normalize(), box(2, 1, 5, 4));
  EXPECT_EQ(box(1, 9, 2, 3).normalize(), box(1, 3, 2, 9));
  EXPECT_EQ(box(1, 2, 3, 4).normalize(), box(1, 2, 3, 4));
}

TEST(BBox2Test, TrimIntersectsAndCollapsesOntoTheNearestEdge) {
  const BBox2C limits = box(0, 0, 100, 50);
  struct Case {
    const char* what;
    BBox2C input;
    BBox2C expected;
  };
  // The inverted row is the overlapping one with its corners swapped and expects the same result,
  // so trim must order the axes itself. For "left", x from -30 to -20 clamps to 0 at both ends,
  // while y 10 to 70 is cut to 10 to 50.
  const Case cases[] = {
      {"inside", box(10, 10, 20, 20), box(10, 10, 20, 20)},
      {"overlapping", box(-10, 40, 20, 60), box(0, 40, 20, 50)},
      {"inverted", box(20, 60, -10, 40), box(0, 40, 20, 50)},
      {"covering", box(-5, -5, 200, 200), box(0, 0, 100, 50)},
      {"left", box(-30, 10, -20, 70), box(0, 10, 0, 50)},
      {"right", box(120, -10, 130, 20), box(100, 0, 100, 20)},
      {"below", box(10, -30, 20, -20), box(10, 0, 20, 0)},
      {"above", box(10, 60, 20, 70), box(10, 50, 20, 50)},
      {"far corner", box(200, 200, 300, 300), box(100, 50, 100, 50)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.input.trim(limits), c.expected) << c.what;
  }
}
