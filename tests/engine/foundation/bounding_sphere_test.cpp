/*
 * Checks a bounding sphere: building it from points, merging, transforming and testing rays.
 * Expected spheres are worked out by hand and compared through one tolerance helper. Building and
 * merging change the sphere in place, while transforming returns a new one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/foundation/bounding_sphere.h"

namespace {

void ExpectSphere(const Vector3& centre, float radius, const BoundingSphere& s) {
  EXPECT_NEAR(centre.x, s.centre.x, 1e-5f);
  EXPECT_NEAR(centre.y, s.centre.y, 1e-5f);
  EXPECT_NEAR(centre.z, s.centre.z, 1e-5f);
  EXPECT_NEAR(radius, s.radius, 1e-5f);
}

TEST(BoundingSphereTest, ComputeFromPointsUsesTheBoxMiddle) {
  // Starts nonzero so that zero points can be seen to reset the sphere.
  BoundingSphere s(Vector3(9, 9, 9), 9);
  s.ComputeFromPoints(0, nullptr);
  ExpectSphere(Vector3(0, 0, 0), 0, s);
  const Vector3 one[] = {Vector3(1, 2, 3)};
  s.ComputeFromPoints(1, one);
  ExpectSphere(Vector3(1, 2, 3), 0, s);
  const Vector3 three[] = {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(1, 1, 0)};
  s.ComputeFromPoints(3, three);
  // The box spans 0 to 10 in x and 0 to 1 in y, so its middle is (5, 0.5, 0) and the farthest
  // point is sqrt(25 + 0.25) away.
  ExpectSphere(Vector3(5, 0.5f, 0), std::sqrt(25.25f), s);
}

TEST(BoundingSphereTest, MergeTable) {
  struct Case {
    BoundingSphere self;
    BoundingSphere other;
    BoundingSphere expected;
  };
  // Disjoint spheres give the smallest sphere around both: in the last row y runs from -1 to 9, so
  // centre 4 and radius 5.
  const Case cases[] = {
      // Equal spheres: a copy of the other.
      {{Vector3(1, 1, 1), 2}, {Vector3(1, 1, 1), 2}, {Vector3(1, 1, 1), 2}},
      // Other inside this: unchanged.
      {{Vector3(0, 0, 0), 5}, {Vector3(1, 0, 0), 1}, {Vector3(0, 0, 0), 5}},
      // Other contains this, touching from inside: copied.
      {{Vector3(4, 0, 0), 1}, {Vector3(0, 0, 0), 5}, {Vector3(0, 0, 0), 5}},
      // Disjoint unit spheres.
      {{Vector3(0, 0, 0), 1}, {Vector3(4, 0, 0), 1}, {Vector3(2, 0, 0), 3}},
      {{Vector3(0, 0, 0), 1}, {Vector3(0, 6, 0), 3}, {Vector3(0, 4, 0), 5}},
  };
  for (const Case& c : cases) {
    BoundingSphere s = c.self;
    s.Merge(c.other);
    ExpectSphere(c.expected.centre, c.expected.radius, s);
  }
}

TEST(BoundingSphereTest, TransformScalesRotatesAndMoves) {
  const BoundingSphere s(Vector3(1, 0, 0), 2);
  const Matrix3 quarter_z(0, -1, 0, 1, 0, 0, 0, 0, 1);
  // The move is added last and unscaled: (1, 0, 0) scales to (2, 0, 0), turns to (0, 2, 0) and
  // moves to (10, 2, 0). The radius takes just the scale: 2 * 2 = 4.
  ExpectSphere(Vector3(10, 2, 0), 4, s.Transform(quarter_z, Vector3(10, 0, 0), 2));
  ExpectSphere(Vector3(1, 0, 0), 2, s);
}

TEST(BoundingSphereTest, TestRay) {
  const BoundingSphere s(Vector3(0, 0, 0), 1);
  const Vector3 directions[] = {Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1)};
  for (const Vector3& d : directions) EXPECT_TRUE(s.TestRay(Vector3(0.5f, 0, 0), d));
  EXPECT_TRUE(s.TestRay(Vector3(-5, 0, 0), Vector3(1, 0, 0)));
  // A ray that just touches the sphere counts as a hit.
  EXPECT_TRUE(s.TestRay(Vector3(-5, 1, 0), Vector3(1, 0, 0)));
  EXPECT_FALSE(s.TestRay(Vector3(-5, 1.01f, 0), Vector3(1, 0, 0)));
  // Pointing away: false although the line crosses the sphere behind the origin.
  EXPECT_FALSE(s.TestRay(Vector3(-5, 0, 0), Vector3(-1, 0, 0)));
}

}  // namespace
