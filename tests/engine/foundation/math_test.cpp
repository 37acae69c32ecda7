/*
 * Checks the vector, matrix, quaternion and plane maths against hand-worked values and against
 * identities that link the types, such as a quaternion product matching the matrix product. The
 * cases fix the conventions callers depend on: column vectors with translation in the last column,
 * right-handed rotations, and quaternions written w first. Ordinary results are compared within a
 * tolerance, while many degenerate inputs are compared exactly, because there the routines return
 * fixed fallback values. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "engine/foundation/math_constants.h"
#include "engine/foundation/matrix3.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/plane.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/vector3.h"

namespace {

// An absolute tolerance, suited to values around 1. Checks that chain more rounding steps pass a
// looser one.
constexpr float kTol = 1e-5f;

void ExpectNear(const Vector3& expected, const Vector3& actual, float tol = kTol) {
  EXPECT_NEAR(expected.x, actual.x, tol);
  EXPECT_NEAR(expected.y, actual.y, tol);
  EXPECT_NEAR(expected.z, actual.z, tol);
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation. Align the signs first where either may come back.
void ExpectNear(const Quaternion& expected, const Quaternion& actual, float tol = kTol) {
  EXPECT_NEAR(expected.w, actual.w, tol);
  EXPECT_NEAR(expected.x, actual.x, tol);
  EXPECT_NEAR(expected.y, actual.y, tol);
  EXPECT_NEAR(expected.z, actual.z, tol);
}

void ExpectNear(const Matrix3& expected, const Matrix3& actual, float tol = kTol) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(expected.m[i], actual.m[i], tol) << "entry " << i;
}

void ExpectNear(const Matrix4& expected, const Matrix4& actual, float tol = kTol) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected.m[i], actual.m[i], tol) << "entry " << i;
}

Matrix3 Rx(float a) {
  return Matrix3::FromAxisAngle(Vector3::UNIT_X, a);
}
Matrix3 Ry(float a) {
  return Matrix3::FromAxisAngle(Vector3::UNIT_Y, a);
}
Matrix3 Rz(float a) {
  return Matrix3::FromAxisAngle(Vector3::UNIT_Z, a);
}

TEST(MathConstants, AreTheSinglePrecisionValues) {
  // The expected value is worked out in long double and rounded to float once, so exact equality
  // is fair.
  EXPECT_EQ(PI, static_cast<float>(4.0L * std::atan(1.0L)));
  EXPECT_EQ(HALF_PI, PI * 0.5f);
  // Multiplying by the rounded float for 1/180 can differ in the last bit from dividing by 180, so
  // this pins the exact expression.
  EXPECT_EQ(DEG_TO_RAD, PI * 0.0055555557f);
  EXPECT_EQ(RAD_TO_DEG, 180.0f / PI);
}

TEST(Vector3Math, NormalizeAndDivide) {
  struct Case {
    Vector3 in;
    Vector3 out;
    float length;
  };
  // Normalize returns the old length and rescales in place. A vector as short as 1e-8 is treated
  // as having no direction: it becomes zero and the length returned is 0.
  const Case cases[] = {
      {{3, 0, 4}, {0.6f, 0, 0.8f}, 5.0f},
      {{1e-8f, 0, 0}, {0, 0, 0}, 0.0f},
      {{0, 0, 0}, {0, 0, 0}, 0.0f},
      {{0, -2, 0}, {0, -1, 0}, 2.0f},
  };
  for (const Case& c : cases) {
    Vector3 v = c.in;
    EXPECT_FLOAT_EQ(c.length, v.Normalize());
    ExpectNear(c.out, v);
  }
  // Below its threshold NormalizeAbove also returns 0 but leaves the vector untouched, where
  // Normalize would clear it.
  Vector3 short_one(0.5f, 0, 0);
  EXPECT_EQ(0.0f, short_one.NormalizeAbove(1.0f));
  EXPECT_EQ(Vector3(0.5f, 0, 0), short_one);
  Vector3 long_one(0, 3, 4);
  EXPECT_FLOAT_EQ(5.0f, long_one.NormalizeAbove(1.0f));
  ExpectNear(Vector3(0, 0.6f, 0.8f), long_one);

  // Dividing by zero fills all components with FLT_MAX, not infinity, in both operator forms.
  EXPECT_EQ(Vector3(FLT_MAX, FLT_MAX, FLT_MAX), Vector3(1, 2, 3) / 0.0f);
  Vector3 w(1, 2, 3);
  w /= 0.0f;
  EXPECT_EQ(Vector3(FLT_MAX, FLT_MAX, FLT_MAX), w);
  ExpectNear(Vector3(0.5f, 1, 1.5f), Vector3(1, 2, 3) / 2.0f);
}

TEST(Vector3Math, CrossAndRowTimesMatrix) {
  ExpectNear(Vector3::UNIT_Z, Vector3::UNIT_X.NormalizedCross(Vector3::UNIT_Y));
  // The inputs needn't be unit length; parallel ones, as in the next check, give the zero vector.
  ExpectNear(Vector3::UNIT_Z, Vector3(2, 0, 0).NormalizedCross(Vector3(0, 5, 0)));
  ExpectNear(Vector3::ZERO, Vector3(1, 2, 3).NormalizedCross(Vector3(2, 4, 6)));
  // Entries are given row by row. The first component below is 1*1 + 2*4 + 3*7 = 30, taken down
  // the first column; M times the column vector would start with 14.
  const Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
  // Row vector times M is the transpose of M applied to the vector.
  ExpectNear(Vector3(1 + 8 + 21, 2 + 10 + 24, 3 + 12 + 27), Vector3(1, 2, 3).MultiplyMatrix(m));
  ExpectNear(Matrix3::MultiplyVector(Matrix3::Transpose(m), Vector3(1, 2, 3)), Vector3(1, 2, 3).MultiplyMatrix(m));
}

TEST(Matrix3Math, AxisAngleRotatesRightHanded) {
  struct Case {
    Vector3 axis;
    Vector3 in;
    Vector3 out;
  };
  // A quarter turn about each axis carries the next axis onto the one after it; a left-handed
  // rotation would give the negated result.
  const Case cases[] = {
      {Vector3::UNIT_Z, Vector3::UNIT_X, Vector3::UNIT_Y},
      {Vector3::UNIT_X, Vector3::UNIT_Y, Vector3::UNIT_Z},
      {Vector3::UNIT_Y, Vector3::UNIT_Z, Vector3::UNIT_X},
  };
  for (const Case& c : cases) ExpectNear(c.out, Matrix3::MultiplyVector(Matrix3::FromAxisAngle(c.axis, HALF_PI), c.in));
}

TEST(Matrix3Math, EulerZYXFactorisations) {
  struct Case {
    float z, y, x;
  };
  // Every y lies strictly between -HALF_PI and HALF_PI, and z and x within PI of zero, so one set
  // of angles fits each matrix and the originals must come back.
  const Case unique[] = {{0.3f, 0.2f, 0.1f}, {-1.2f, 0.7f, 2.5f}, {3.0f, -1.4f, -0.4f}, {0, 0, 0}};
  for (const Case& c : unique) {
    const Matrix3 m = Matrix3::Multiply(Matrix3::Multiply(Rz(c.z), Ry(c.y)), Rx(c.x));
    float z = 0, y = 0, x = 0;
    EXPECT_TRUE(Matrix3::ToEulerZYX(m, z, y, x));
    EXPECT_NEAR(c.z, z, 1e-4f);
    EXPECT_NEAR(c.y, y, 1e-4f);
    EXPECT_NEAR(c.x, x, 1e-4f);
  }
  // Gimbal cases: m(2, 0) at -1 and at +1, with the entries set exactly.
  Matrix3 down = Matrix3::ZERO;
  // In Rz Ry Rx the entry m(2, 0) is -sin(y), so -1 means y = HALF_PI. There only x - z is
  // determined; the routine settles on x = 0, returns false and puts the whole turn in z:
  // -atan2(0.5, 0.25), about -1.107.
  down(2, 0) = -1.0f;
  down(0, 1) = 0.5f;
  down(0, 2) = 0.25f;
  // x starts at 1 so that the 0 expected below shows it was written.
  float z = 0, y = 0, x = 1;
  EXPECT_FALSE(Matrix3::ToEulerZYX(down, z, y, x));
  EXPECT_EQ(HALF_PI, y);
  EXPECT_EQ(0.0f, x);
  EXPECT_FLOAT_EQ(-std::atan2(0.5f, 0.25f), z);
  Matrix3 up = Matrix3::ZERO;
  // At y = -HALF_PI it is the sum z + x that is determined. Both atan2 arguments change sign,
  // which gives z about -2.034.
  up(2, 0) = 1.0f;
  up(0, 1) = 0.5f;
  up(0, 2) = 0.25f;
  EXPECT_FALSE(Matrix3::ToEulerZYX(up, z, y, x));
  EXPECT_EQ(-HALF_PI, y);
  EXPECT_EQ(0.0f, x);
  EXPECT_FLOAT_EQ(std::atan2(-0.5f, -0.25f), z);
}

TEST(Matrix3Math, EulerOfQuarterTurnAboutYIsNotUnique) {
  Matrix3 m = Ry(HALF_PI);
  m(2, 0) = -1.0f;  // exactly, as a rotation by HALF_PI about y has it up to rounding
  float z = 5, y = 0, x = 5;
  EXPECT_FALSE(Matrix3::ToEulerZYX(m, z, y, x));
  EXPECT_EQ(HALF_PI, y);
  EXPECT_EQ(0.0f, x);
}

TEST(Matrix4Math, InverseTable) {
  const Matrix4 rotation = Matrix4::FromMatrix3(Matrix3::FromAxisAngle(Vector3(0.6f, 0, 0.8f), 0.7f));
  const Matrix4 placed = Matrix4::Multiply(Matrix4::Translation(Vector3(1, -2, 3)),
                                           Matrix4::Multiply(rotation, Matrix4::Scaling(Vector3(2, 3, 4))));
  // All four entries of the bottom row are 1, so this isn't affine and no shortcut for affine
  // matrices would pass. Its determinant is -28.
  const Matrix4 general(2, 1, 0, 3, 0, 1, 4, 1, 5, 0, 1, 2, 1, 1, 1, 1);
  const Matrix4 cases[] = {Matrix4::IDENTITY, rotation, placed, general};
  for (const Matrix4& m : cases) {
    // The checked inverse is tried on the right and the unchecked one on the left, as a true
    // inverse must work on both sides.
    ExpectNear(Matrix4::IDENTITY, Matrix4::Multiply(m, Matrix4::Inverse(m)), 1e-4f);
    ExpectNear(Matrix4::IDENTITY, Matrix4::Multiply(Matrix4::InverseUnchecked(m), m), 1e-4f);
  }
  ExpectNear(Matrix4::Translation(Vector3(-1, -2, -3)), Matrix4::Inverse(Matrix4::Translation(Vector3(1, 2, 3))));
  // Determinant 1e-8: sixteen zeros.
  const Matrix4 tiny = Matrix4::Scaling(Vector3(1e-4f, 1e-4f, 1.0f));
  // FLT_EPSILON is about 1.2e-7, so this matrix counts as singular although it has an inverse on
  // paper. Callers that scale things down strongly can therefore get the zero matrix back.
  EXPECT_LE(std::fabs(Matrix4::Determinant(tiny)), FLT_EPSILON);
  EXPECT_EQ(Matrix4::ZERO, Matrix4::Inverse(tiny));
  EXPECT_EQ(Matrix4::ZERO, Matrix4::Inverse(Matrix4::ZERO));
}

TEST(Matrix4Math, ProductsAndPoints) {
  const Matrix4 t = Matrix4::Translation(Vector3(1, 2, 3));
  const Matrix4 s = Matrix4::Scaling(Vector3(2, 2, 2));
  // In A B, B applies first.
  ExpectNear(Vector3(3, 4, 5), Matrix4::TransformPoint(Matrix4::Multiply(t, s), Vector3(1, 1, 1)));
  // Traced for (1, 1, 1): scaling first gives (2, 2, 2), then (3, 4, 5); translating first gives
  // (2, 3, 4), then (4, 6, 8).
  ExpectNear(Vector3(4, 6, 8), Matrix4::TransformPoint(Matrix4::Multiply(s, t), Vector3(1, 1, 1)));
  // Writing the product into an operand gives the product, not a mixture.
  Matrix4 a = Matrix4::FromMatrix3(Rz(0.4f));
  const Matrix4 b = Matrix4::Multiply(t, s);
  const Matrix4 expected = Matrix4::Multiply(a, b);
  Matrix4::Multiply(a, a, b);
  EXPECT_EQ(expected, a);
  Matrix4 tr = Matrix4::Translation(Vector3(7, 8, 9));
  Matrix4::Transpose(tr, tr);
  // The x translation moves from (0, 3) to (3, 0), even though source and destination are the same
  // matrix.
  EXPECT_EQ(7.0f, tr(3, 0));
  // A projective matrix divides by w.
  Matrix4 p = Matrix4::IDENTITY;
  p(3, 3) = 2.0f;
  ExpectNear(Vector3(0.5f, 1, 1.5f), Matrix4::TransformPoint(p, Vector3(1, 2, 3)));
  const Vector4 v = Matrix4::MultiplyVector(t, Vector4(1, 1, 1, 1));
  EXPECT_EQ(Vector4(2, 3, 4, 1), v);
}

TEST(Matrix4Math, ScaleInRotatedFrame) {
  // Scaling x by 2 in a frame turned a quarter about z scales the world y axis.
  const Quaternion q = Quaternion::FromAxisAngle(Vector3::UNIT_Z, HALF_PI);
  Matrix4 m = Matrix4::Translation(Vector3(10, 0, 0));
  // The turned frame's x axis lies along world y, so (1, 1, 0) scales to (1, 2, 0), and the
  // translation already in m brings it to (11, 2, 0).
  Matrix4::ScaleInRotatedFrame(q, m, Vector3(2, 1, 1));
  ExpectNear(Vector3(11, 2, 0), Matrix4::TransformPoint(m, Vector3(1, 1, 0)));
  Matrix4 zero_frame = Matrix4::IDENTITY;
  // A zero quaternion converts to the identity matrix, so the scale falls on the world axes.
  Matrix4::ScaleInRotatedFrame(Quaternion::ZERO, zero_frame, Vector3(2, 3, 4));
  ExpectNear(Matrix4::Scaling(Vector3(2, 3, 4)), zero_frame);
}

TEST(QuaternionMath, RotationMatrixConversions) {
  struct Case {
    Vector3 axis;
    float angle;
  };
  // The half turns have w near 0, so the conversion back can't divide by w. One about each axis
  // makes each diagonal entry the largest in turn.
  const Case cases[] = {{Vector3::UNIT_X, 0.5f},        {Vector3::UNIT_Y, 2.0f}, {Vector3::UNIT_Z, -1.0f},
                        {Vector3(0.6f, 0, 0.8f), 3.0f}, {Vector3::UNIT_X, PI},   {Vector3::UNIT_Y, PI},
                        {Vector3::UNIT_Z, PI}};
  for (const Case& c : cases) {
    const Quaternion q = Quaternion::FromAxisAngle(c.axis, c.angle);
    ExpectNear(Matrix3::FromAxisAngle(c.axis, c.angle), Quaternion::ToRotationMatrix(q));
    Quaternion back = Quaternion::FromRotationMatrix(Quaternion::ToRotationMatrix(q));
    // A rotation matrix stands for both q and -q, so the conversion may return either.
    if (back.Dot(q) < 0) back = Quaternion::Negate(back);
    ExpectNear(q, back, 1e-4f);
  }
  // A half turn about x (trace -1) takes the branch with i = 0.
  const Matrix3 half_x(1, 0, 0, 0, -1, 0, 0, 0, -1);
  ExpectNear(Quaternion(0, 1, 0, 0), Quaternion::FromRotationMatrix(half_x));
  EXPECT_EQ(Matrix3::IDENTITY, Quaternion::ToRotationMatrix(Quaternion::ZERO));
  // The zero quaternion has no inverse; it comes back as zero rather than dividing by a zero norm.
  EXPECT_EQ(Quaternion::ZERO, Quaternion::Inverse(Quaternion::ZERO));
}

TEST(QuaternionMath, AxisAngleInverseProduct) {
  float angle = 1;
  Vector3 axis(0, 0, 0);
  // With no rotation there is no axis to recover, so x is returned by convention. The same holds
  // for w = -1, where the angle is 0 and not a full turn.
  Quaternion::ToAxisAngle(Quaternion(1, 0, 0, 0), angle, axis);
  EXPECT_EQ(0.0f, angle);
  EXPECT_EQ(Vector3::UNIT_X, axis);
  Quaternion::ToAxisAngle(Quaternion(-1, 0, 0, 0), angle, axis);
  EXPECT_EQ(0.0f, angle);
  EXPECT_EQ(Vector3::UNIT_X, axis);
  Quaternion::ToAxisAngle(Quaternion::FromAxisAngle(Vector3(0, 0.6f, 0.8f), 1.5f), angle, axis);
  EXPECT_NEAR(1.5f, angle, kTol);
  ExpectNear(Vector3(0, 0.6f, 0.8f), axis);

  const Quaternion p = Quaternion::FromAxisAngle(Vector3::UNIT_X, 0.4f);
  const Quaternion q = Quaternion::FromAxisAngle(Vector3::UNIT_Y, 1.1f);
  // The product composes rotations: R(p q) = R(p) R(q).
  ExpectNear(Matrix3::Multiply(Quaternion::ToRotationMatrix(p), Quaternion::ToRotationMatrix(q)),
             Quaternion::ToRotationMatrix(Quaternion::Multiply(p, q)));
  ExpectNear(Quaternion::IDENTITY, Quaternion::Multiply(q, Quaternion::Inverse(q)));
  // The inverse divides the conjugate by the squared norm, here 4, so it also holds for
  // quaternions that aren't unit length.
  ExpectNear(Quaternion(0.25f, -0.25f, -0.25f, -0.25f), Quaternion::Inverse(Quaternion(1, 1, 1, 1)));
  ExpectNear(Quaternion(-1, 2, -3, 4), Quaternion::Negate(Quaternion(1, -2, 3, -4)));
}

TEST(QuaternionMath, ExpLogAreInverse) {
  const Quaternion q = Quaternion::FromAxisAngle(Vector3(0.6f, 0.8f, 0), 1.2f);
  const Quaternion log = Quaternion::Log(q);
  EXPECT_EQ(0.0f, log.w);
  // The log of a unit quaternion is the axis times half the angle: 1.2 / 2 = 0.6, giving (0.36,
  // 0.48, 0).
  ExpectNear(Vector3(0.6f * 0.6f, 0.8f * 0.6f, 0), Vector3(log.x, log.y, log.z));
  ExpectNear(q, Quaternion::Exp(log));
  // Without a vector part both leave the vector as it is.
  ExpectNear(Quaternion(1, 0, 0, 0), Quaternion::Exp(Quaternion(0, 0, 0, 0)));
  ExpectNear(Quaternion(0, 0, 0, 0), Quaternion::Log(Quaternion(1, 0, 0, 0)));
}

TEST(QuaternionMath, SlerpTable) {
  const Quaternion a = Quaternion::IDENTITY;
  const Quaternion b = Quaternion::FromAxisAngle(Vector3::UNIT_Z, 1.0f);
  struct Case {
    float t;
    float expected_angle;
  };
  const Case cases[] = {{0.0f, 0.0f}, {0.25f, 0.25f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
  for (const Case& c : cases) {
    ExpectNear(Quaternion::FromAxisAngle(Vector3::UNIT_Z, c.expected_angle), Quaternion::Slerp(c.t, a, b));
  }
  // Equal unit quaternions with p . p >= 1 return p exactly.
  EXPECT_EQ(a, Quaternion::Slerp(0.3f, a, a));
  const Quaternion u = Quaternion::FromAxisAngle(Vector3(0.6f, 0, 0.8f), 0.9f);
  // Rounding may leave u . u just under 1, which misses the exact return above and interpolates
  // over a tiny angle; hence the looser tolerance.
  ExpectNear(u, Quaternion::Slerp(0.3f, u, u), 1e-3f);
  // No shorter-arc flip: towards -b the path runs the long way round.
  const Quaternion mid = Quaternion::Slerp(0.5f, a, Quaternion::Negate(b));
  // The halfway point has w = cos((PI - 0.5) / 2), about 0.25; the short way would give cos(0.25),
  // about 0.97.
  EXPECT_LT(mid.w, std::cos(0.25f));
}

TEST(QuaternionMath, SpinsAndSquad) {
  const Quaternion a = Quaternion::IDENTITY;
  const Quaternion b = Quaternion::FromAxisAngle(Vector3::UNIT_Z, 1.0f);
  ExpectNear(Quaternion::Slerp(0.3f, a, b), Quaternion::SlerpSpin(0.3f, a, b, 0));
  // One spin adds a phase of PI over the whole way: it starts at p and ends at -q.
  ExpectNear(a, Quaternion::SlerpSpin(0.0f, a, b, 1));
  ExpectNear(Quaternion::Negate(b), Quaternion::SlerpSpin(1.0f, a, b, 1), 1e-4f);
  const Quaternion i1 = Quaternion::FromAxisAngle(Vector3::UNIT_X, 0.2f);
  const Quaternion i2 = Quaternion::FromAxisAngle(Vector3::UNIT_Y, 0.3f);
  // At both ends the weight of the inner pair, 2t(1 - t), is 0, so i1 and i2 have no effect. At t
  // = 0.5 it is 0.5, the first argument of the outer Slerp below.
  ExpectNear(a, Quaternion::Squad(0.0f, a, i1, i2, b, 0));
  ExpectNear(b, Quaternion::Squad(1.0f, a, i1, i2, b, 0));
  const Quaternion expected =
      Quaternion::Slerp(0.5f, Quaternion::SlerpSpin(0.5f, a, b, 0), Quaternion::SlerpSpin(0.5f, i1, i2, 0));
  ExpectNear(expected, Quaternion::Squad(0.5f, a, i1, i2, b, 0));
  // Plain acos gives NaN outside [-1, 1]; the clamped one takes 1.5 as 1 and returns 0.
  EXPECT_NEAR(0.0f, ClampedArcCosine(1.5f), 0.0f);
  EXPECT_EQ(PI, ClampedArcCosine(-1.0f));
}

TEST(PlaneMath, FromPoints) {
  // Seen from +z these points run anticlockwise, so the normal is +z. The constant is normal .
  // point = 2, not -2, so points on the plane satisfy normal . x = constant.
  const Plane p = Plane::FromPoints(Vector3(0, 0, 2), Vector3(1, 0, 2), Vector3(0, 1, 2));
  ExpectNear(Vector3::UNIT_Z, p.normal);
  EXPECT_FLOAT_EQ(2.0f, p.constant);
  // Points on one line span no plane: the edges' cross product is zero, and a zero normal is how
  // callers can tell.
  const Plane collinear = Plane::FromPoints(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2));
  EXPECT_EQ(Vector3::ZERO, collinear.normal);
  EXPECT_EQ(0.0f, collinear.constant);
}

}  // namespace
