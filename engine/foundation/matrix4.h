#pragma once

#include "engine/foundation/matrix3.h"
#include "engine/foundation/vector3.h"
#include "engine/foundation/vector4.h"

class Quaternion;

// 4 x 4 matrix, row-major (entry (r, c) at 4r + c), acting on column vectors;
// an affine matrix carries its translation in the last column.
class Matrix4 {
 public:
  Matrix4() = default;
  constexpr Matrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
                    float m21, float m22, float m23, float m30, float m31, float m32, float m33)
      : m{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33} {}

  float& operator()(int row, int col) { return m[4 * row + col]; }
  float operator()(int row, int col) const { return m[4 * row + col]; }
  bool operator==(const Matrix4& other) const;

  static Matrix4 Translation(const Vector3& t);
  static Matrix4 Scaling(const Vector3& s);
  static Matrix4 FromMatrix3(const Matrix3& r);
  // A B (B applies first).
  static Matrix4 Multiply(const Matrix4& a, const Matrix4& b);
  static void Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b) { out = Multiply(a, b); }
  static Vector4 MultiplyVector(const Matrix4& mat, const Vector4& v);
  static Matrix4 Transpose(const Matrix4& mat);
  static void Transpose(const Matrix4& in, Matrix4& out) { out = Transpose(in); }
  // Projective image of p: rows 0..2 applied to (p, 1), divided by row 3 applied to (p, 1).
  static Vector3 TransformPoint(const Matrix4& mat, const Vector3& p);
  // Matrix4::ZERO when |determinant| <= FLT_EPSILON.
  static Matrix4 Inverse(const Matrix4& mat);
  static void Inverse(const Matrix4& in, Matrix4& out) { out = Inverse(in); }
  // Adjugate over determinant with no test for a singular matrix.
  static Matrix4 InverseUnchecked(const Matrix4& mat);
  static void InverseUnchecked(const Matrix4& in, Matrix4& out) { out = InverseUnchecked(in); }
  static float Determinant(const Matrix4& mat);
  // M becomes M R(q^-1) S R(q).
  static void ScaleInRotatedFrame(const Quaternion& q, Matrix4& mat, const Vector3& s);

  static const Matrix4 IDENTITY;
  static const Matrix4 ZERO;

  float m[16];
};
