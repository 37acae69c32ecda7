/*
 * Arithmetic for 3 x 3 matrices: exact comparison, products, transpose, rotation about an axis and
 * the split of a rotation into three angles.
 */
#include "engine/foundation/matrix3.h"

#include <cmath>

#include "engine/foundation/math_constants.h"

const Matrix3 Matrix3::IDENTITY(1, 0, 0, 0, 1, 0, 0, 0, 1);
const Matrix3 Matrix3::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0);

bool Matrix3::operator==(const Matrix3& other) const {
  for (int i = 0; i < 9; ++i) {
    if (m[i] != other.m[i]) return false;
  }
  return true;
}

Vector3 Matrix3::MultiplyVector(const Matrix3& a, const Vector3& v) {
  return Vector3(a.m[0] * v.x + a.m[1] * v.y + a.m[2] * v.z, a.m[3] * v.x + a.m[4] * v.y + a.m[5] * v.z,
                 a.m[6] * v.x + a.m[7] * v.y + a.m[8] * v.z);
}

Matrix3 Matrix3::Multiply(const Matrix3& a, const Matrix3& b) {
  Matrix3 r;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      r(row, col) = a(row, 0) * b(0, col) + a(row, 1) * b(1, col) + a(row, 2) * b(2, col);
    }
  }
  return r;
}

Matrix3 Matrix3::Transpose(const Matrix3& a) {
  return Matrix3(a.m[0], a.m[3], a.m[6], a.m[1], a.m[4], a.m[7], a.m[2], a.m[5], a.m[8]);
}

// Rodrigues' formula. The axis is not normalised here, so one of another length gives a matrix
// that is no rotation. For axis (0, 0, 1) and a quarter turn, c is 0 and s and d are 1, which
// sends x to y.
Matrix3 Matrix3::FromAxisAngle(const Vector3& axis, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float d = 1.0f - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  return Matrix3(c + d * x * x, d * x * y - s * z, d * x * z + s * y,  //
                 d * x * y + s * z, c + d * y * y, d * y * z - s * x,  //
                 d * x * z - s * y, d * y * z + s * x, c + d * z * z);
}

bool Matrix3::ToEulerZYX(const Matrix3& a, float& z, float& y, float& x) {
  const float m20 = a(2, 0);
  if (m20 < 1.0f && m20 > -1.0f) {
    z = std::atan2(a(1, 0), a(0, 0));
    y = std::asin(-m20);
    x = std::atan2(a(2, 1), a(2, 2));
    return true;
  }
  // At y = +90 or -90 degrees, z and x turn about the same line and only their combination is
  // fixed. x is therefore set to 0 and z takes the whole turn; the angles are usable although the
  // result is false.
  if (m20 <= -1.0f) {
    z = -std::atan2(a(0, 1), a(0, 2));
    y = HALF_PI;
    x = 0.0f;
    return false;
  }
  z = std::atan2(-a(0, 1), -a(0, 2));
  y = -HALF_PI;
  x = 0.0f;
  return false;
}
