/*
 * Pins down the row-vector convention of the 2D matrix: the vector stands on the left, so in a
 * product the left factor acts first, and row m[2] carries the translation. The last test covers
 * the arithmetic and the exact comparison of the value types on which the other checks rest.
 */
#include "core/values/matrix2.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/values/color.h"
#include "core/values/vector3.h"

namespace {

constexpr float kHalfPi = 1.57079632679f;

void expect_near(const Vector2C& actual, const Vector2C& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
}

}  // namespace

TEST(Matrix2Test, TransformsRowVectorsInOrder) {
  Matrix2C rot;
  rot.set_rot(kHalfPi);
  Matrix2C trans;
  trans.set_trans(Vector2C(10, 20));
  Matrix2C scale;
  scale.set_scale(Vector2C(2, 3));

  // Rotating (1, 0) a quarter turn gives (0, 1); then the translation applies.
  expect_near(Vector2C(1, 0) * (rot * trans), Vector2C(10, 21));
  // In the other order (1, 0) first moves to (11, 20), and the quarter turn, which takes (x, y) to
  // (-y, x), then gives (-20, 11).
  expect_near(Vector2C(1, 0) * (trans * rot), Vector2C(-20, 11));
  // Scale first, then translate: the composition of the scene effects.
  const Vector2C p = Vector2C(1, 1) * (scale * trans);
  EXPECT_EQ(p, Vector2C(12, 23));

  Vector2C in_place(1, 1);
  in_place *= scale;
  EXPECT_EQ(in_place, Vector2C(2, 3));
}

TEST(Matrix2Test, ProductMatchesTheRowFormula) {
  Matrix2C a;
  a.m[0] = Vector2C(1, 2);
  a.m[1] = Vector2C(3, 4);
  a.m[2] = Vector2C(5, 6);
  Matrix2C b;
  b.m[0] = Vector2C(7, 8);
  b.m[1] = Vector2C(9, 10);
  b.m[2] = Vector2C(11, 12);
  const Matrix2C r = a * b;
  EXPECT_EQ(r.m[0], Vector2C(1 * 7 + 2 * 9, 1 * 8 + 2 * 10));
  EXPECT_EQ(r.m[1], Vector2C(3 * 7 + 4 * 9, 3 * 8 + 4 * 10));
  // Only this row adds b.m[2]: it acts as a point, with an implied 1 in a third column, while the
  // first two rows are directions that a translation leaves alone.
  EXPECT_EQ(r.m[2], Vector2C(5 * 7 + 6 * 9 + 11, 5 * 8 + 6 * 10 + 12));
  // Transforming by the product equals transforming by a, then by b.
  expect_near(Vector2C(0.5f, -2) * r, (Vector2C(0.5f, -2) * a) * b);
}

TEST(Matrix2Test, DefaultMatrixMapsEverythingToTheOrigin) {
  // A matrix starts as all zeros, not as the identity, so code that wants a neutral transform has
  // to call set_identity first.
  const Matrix2C zero;
  EXPECT_EQ(Vector2C(3, 4) * zero, Vector2C(0, 0));
  Matrix2C identity;
  identity.set_identity();
  EXPECT_EQ(Vector2C(3, 4) * identity, Vector2C(3, 4));
}

TEST(ValueTypesTest, ArithmeticAndExactComparison) {
  const Vector2C a(1, 2);
  const Vector2C b(0.5f, -1);
  EXPECT_EQ(a + b, Vector2C(1.5f, 1));
  EXPECT_EQ(a - b, Vector2C(0.5f, 3));
  EXPECT_EQ(-a, Vector2C(-1, -2));
  EXPECT_EQ(a * 2.0f, Vector2C(2, 4));
  // Exact: neighbouring floats differ.
  EXPECT_NE(Vector2C(0.3f, 0), Vector2C(std::nextafter(0.3f, 1.0f), 0));
  EXPECT_NE(Vector2C(0, 0.3f), Vector2C(0, std::nextafter(0.3f, 0.0f)));
  EXPECT_EQ(Vector3C(1, 2, 3), Vector3C(1, 2, 3));
  EXPECT_NE(Vector3C(1, 2, 3), Vector3C(1, 2, 4));
  ColorC c(0.1f, 0.2f, 0.3f, 0.4f);
  c = ColorC(1, 0, 0, 1);
  EXPECT_EQ(c.r, 1.0f);
  EXPECT_EQ(c.a, 1.0f);
  EXPECT_EQ(sizeof(ColorC), 16u);
}
