/*
 * Checks the box and frustum overlap test against boxes placed around a default frustum, then
 * against a moved and lengthened one. With both side bounds 1 at depth 1, the half-width of the
 * default frustum equals the depth, which lets the expected answers be worked out by eye.
 */
#include <gtest/gtest.h>

#include "engine/foundation/frustum.h"

namespace {

// Sets just the centre and one extent for the three directions; the axes keep OrientedBox's
// defaults.
OrientedBox Box(const Vector3& centre, float extent) {
  OrientedBox box;
  box.centre = centre;
  box.extent[0] = box.extent[1] = box.extent[2] = extent;
  return box;
}

TEST(FrustumTest, Defaults) {
  const Frustum f;
  EXPECT_EQ(Vector3::ZERO, f.origin);
  EXPECT_EQ(Vector3::UNIT_X, f.l_axis);
  EXPECT_EQ(Vector3::UNIT_Y, f.u_axis);
  EXPECT_EQ(Vector3::UNIT_Z, f.d_axis);
  EXPECT_EQ(1.0f, f.l_bound);
  EXPECT_EQ(1.0f, f.u_bound);
  EXPECT_EQ(1.0f, f.d_min);
  EXPECT_EQ(2.0f, f.d_max);
  EXPECT_EQ(2.0f, f.d_ratio);
  EXPECT_EQ(-4.0f, f.l_far_term);
  EXPECT_EQ(-4.0f, f.u_far_term);
}

TEST(FrustumTest, BoxTable) {
  struct Case {
    const char* what;
    OrientedBox box;
    bool expected;
  };
  const Case cases[] = {
      {"contains the whole frustum", Box(Vector3(0, 0, 1), 10), true},
      {"behind the apex", Box(Vector3(0, 0, -3), 1), false},
      {"short of the near plane", Box(Vector3(0, 0, 0.8f), 0.1f), false},
      {"touches the near plane", Box(Vector3(0, 0, 0.9f), 0.1f), true},
      {"outside a side plane", Box(Vector3(1.8f, 0, 1.2f), 0.1f), false},
      {"inside", Box(Vector3(0, 0, 1.5f), 1), true},
      {"beyond the far plane", Box(Vector3(0, 0, 3.5f), 1), false},
      {"near a far corner", Box(Vector3(1.9f, 1.9f, 1.95f), 0.1f), true},
      {"beside the top plane", Box(Vector3(0, 1.9f, 1.2f), 0.1f), false},
  };
  const Frustum f;
  for (const Case& c : cases) EXPECT_EQ(c.expected, FrustumIntersectsBox(f, c.box)) << c.what;
}

TEST(FrustumTest, RotatedBoxAndMovedFrustum) {
  Frustum f;
  f.origin = Vector3(10, 0, 0);
  f.d_max = 4;
  // d_ratio and the far terms depend on d_max, so they are refreshed after it is set directly: 4 /
  // 1 gives the ratio 4, and the far term doubles from -4 to -8.
  f.UpdateDerived();
  EXPECT_EQ(4.0f, f.d_ratio);
  EXPECT_EQ(-8.0f, f.l_far_term);
  // Spans depths 3 to 4, beyond the default far plane at 2, so a hit needs the new d_max.
  OrientedBox box = Box(Vector3(10, 0, 3.5f), 0.5f);
  EXPECT_TRUE(FrustumIntersectsBox(f, box));
  // A thin box turned 45 degrees about y, beside the frustum's edge: only an edge axis can separate it.
  OrientedBox slab;
  slab.centre = Vector3(10 + 2.6f, 2.6f, 1.0f);
  const float h = 0.70710678f;
  slab.axis[0] = Vector3(h, 0, -h);
  slab.axis[1] = Vector3(0, 1, 0);
  slab.axis[2] = Vector3(h, 0, h);
  slab.extent[0] = 1;
  slab.extent[1] = 1;
  slab.extent[2] = 0.05f;
  EXPECT_FALSE(FrustumIntersectsBox(f, slab));
}

}  // namespace
