#pragma once

#include "engine/foundation/vector3.h"

// 3 x 3 matrix, row-major (entry (r, c) at 3r + c), acting on column vectors.
class Matrix3 {
 public:
  Matrix3() = default;
  constexpr Matrix3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
      : m{m00, m01, m02, m10, m11, m12, m20, m21, m22} {}

  float& operator()(int row, int col) { return m[3 * row + col]; }
  float operator()(int row, int col) const { return m[3 * row + col]; }
  bool operator==(const Matrix3& other) const;

  // M v.
  static Vector3 MultiplyVector(const Matrix3& mat, const Vector3& v);
  // A B (B applies first).
  static Matrix3 Multiply(const Matrix3& a, const Matrix3& b);
  static Matrix3 Transpose(const Matrix3& mat);
  // Right-handed rotation by angle (radians) about a unit axis.
  static Matrix3 FromAxisAngle(const Vector3& axis, float angle);
  // M = Rz(z) Ry(y) Rx(x); false when the factorisation is not unique.
  static bool ToEulerZYX(const Matrix3& mat, float& z, float& y, float& x);

  static const Matrix3 IDENTITY;
  static const Matrix3 ZERO;

  float m[9];
};
