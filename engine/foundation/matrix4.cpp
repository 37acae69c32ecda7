/*
 * Arithmetic for 4 x 4 matrices, from builders and products to inversion. The determinant and both
 * inverses rest on one set of 2 x 2 minors: ComputeMinors builds them, and Adjugate reuses them
 * for the sixteen cofactors. Matrix results are returned by value, so a caller may assign one back
 * to an operand.
 */
#include "engine/foundation/matrix4.h"

#include <cfloat>
#include <cmath>

#include "engine/foundation/quaternion.h"

const Matrix4 Matrix4::IDENTITY(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
const Matrix4 Matrix4::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

namespace {

// The twelve 2 x 2 minors of rows (0, 1) and (2, 3) and the determinant built from them.
struct Minors {
  // Column pairs run 01, 02, 03, 12, 13, 23. The a minors come from rows 0 and 1, the b minors
  // from rows 2 and 3.
  float a0, a1, a2, a3, a4, a5;
  float b0, b1, b2, b3, b4, b5;
  float determinant;
};

Minors ComputeMinors(const float* m) {
  Minors r;
  r.a0 = m[0] * m[5] - m[1] * m[4];
  r.a1 = m[0] * m[6] - m[2] * m[4];
  r.a2 = m[0] * m[7] - m[3] * m[4];
  r.a3 = m[1] * m[6] - m[2] * m[5];
  r.a4 = m[1] * m[7] - m[3] * m[5];
  r.a5 = m[2] * m[7] - m[3] * m[6];
  r.b0 = m[8] * m[13] - m[9] * m[12];
  r.b1 = m[8] * m[14] - m[10] * m[12];
  r.b2 = m[8] * m[15] - m[11] * m[12];
  r.b3 = m[9] * m[14] - m[10] * m[13];
  r.b4 = m[9] * m[15] - m[11] * m[13];
  r.b5 = m[10] * m[15] - m[11] * m[14];
  // Laplace expansion along the first two rows: each a minor meets the b minor of the other two
  // columns, so the indices of a pair add up to 5. For the identity only a0 and b5 are nonzero,
  // which gives 1.
  r.determinant = r.a0 * r.b5 - r.a1 * r.b4 + r.a2 * r.b3 + r.a3 * r.b2 - r.a4 * r.b1 + r.a5 * r.b0;
  return r;
}

// Fills the result column by column. Columns 0 and 1 combine the b minors with rows 1 and 0 of m,
// columns 2 and 3 the a minors with rows 3 and 2. A scale of 1 / determinant turns the adjugate
// into the inverse.
Matrix4 Adjugate(const float* m, const Minors& k, float scale) {
  Matrix4 r;
  r.m[0] = (+m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3) * scale;
  r.m[4] = (-m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1) * scale;
  r.m[8] = (+m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0) * scale;
  r.m[12] = (-m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0) * scale;
  r.m[1] = (-m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3) * scale;
  r.m[5] = (+m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1) * scale;
  r.m[9] = (-m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0) * scale;
  r.m[13] = (+m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0) * scale;
  r.m[2] = (+m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3) * scale;
  r.m[6] = (-m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1) * scale;
  r.m[10] = (+m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0) * scale;
  r.m[14] = (-m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0) * scale;
  r.m[3] = (-m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3) * scale;
  r.m[7] = (+m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1) * scale;
  r.m[11] = (-m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0) * scale;
  r.m[15] = (+m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0) * scale;
  return r;
}

}  // namespace

bool Matrix4::operator==(const Matrix4& other) const {
  for (int i = 0; i < 16; ++i) {
    if (m[i] != other.m[i]) return false;
  }
  return true;
}

Matrix4 Matrix4::Translation(const Vector3& t) {
  return Matrix4(1, 0, 0, t.x, 0, 1, 0, t.y, 0, 0, 1, t.z, 0, 0, 0, 1);
}

Matrix4 Matrix4::Scaling(const Vector3& s) {
  return Matrix4(s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, 1);
}

Matrix4 Matrix4::FromMatrix3(const Matrix3& r) {
  return Matrix4(r.m[0], r.m[1], r.m[2], 0, r.m[3], r.m[4], r.m[5], 0, r.m[6], r.m[7], r.m[8], 0, 0, 0, 0, 1);
}

Matrix4 Matrix4::Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      r.m[4 * row + col] = a.m[4 * row] * b.m[col] + a.m[4 * row + 1] * b.m[4 + col] + a.m[4 * row + 2] * b.m[8 + col] +
                           a.m[4 * row + 3] * b.m[12 + col];
    }
  }
  return r;
}

Vector4 Matrix4::MultiplyVector(const Matrix4& a, const Vector4& v) {
  Vector4 r;
  for (int row = 0; row < 4; ++row) {
    r[row] = a.m[4 * row] * v.x + a.m[4 * row + 1] * v.y + a.m[4 * row + 2] * v.z + a.m[4 * row + 3] * v.w;
  }
  return r;
}

Matrix4 Matrix4::Transpose(const Matrix4& a) {
  Matrix4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) r.m[4 * col + row] = a.m[4 * row + col];
  }
  return r;
}

// An affine matrix has the last row 0, 0, 0, 1, so w is 1 and the division changes nothing.
Vector3 Matrix4::TransformPoint(const Matrix4& a, const Vector3& p) {
  const float w = a.m[12] * p.x + a.m[13] * p.y + a.m[14] * p.z + a.m[15];
  return Vector3((a.m[0] * p.x + a.m[1] * p.y + a.m[2] * p.z + a.m[3]) / w,
                 (a.m[4] * p.x + a.m[5] * p.y + a.m[6] * p.z + a.m[7]) / w,
                 (a.m[8] * p.x + a.m[9] * p.y + a.m[10] * p.z + a.m[11]) / w);
}

float Matrix4::Determinant(const Matrix4& a) {
  return ComputeMinors(a.m).determinant;
}

// The threshold is absolute, whatever the size of the entries: a uniform scaling by 0.001 has
// determinant 1e-9, below FLT_EPSILON (about 1.2e-7), and gives ZERO. Callers can recognise a
// refused inversion by that result.
Matrix4 Matrix4::Inverse(const Matrix4& a) {
  const Minors k = ComputeMinors(a.m);
  if (std::fabs(k.determinant) <= FLT_EPSILON) return ZERO;
  return Adjugate(a.m, k, 1.0f / k.determinant);
}

Matrix4 Matrix4::InverseUnchecked(const Matrix4& a) {
  const Minors k = ComputeMinors(a.m);
  return Adjugate(a.m, k, 1.0f / k.determinant);
}

// Read from the right for a column vector: q turns it into the frame of the scale axes, s scales
// it there, the inverse of q turns it back, and the old matrix applies last. With a unit q and s =
// (1, 1, 1) the rotations cancel and the matrix stays the same up to rounding.
void Matrix4::ScaleInRotatedFrame(const Quaternion& q, Matrix4& a, const Vector3& s) {
  const Quaternion qi = Quaternion::Inverse(q);
  const Matrix4 r = FromMatrix3(Quaternion::ToRotationMatrix(q));
  const Matrix4 ri = FromMatrix3(Quaternion::ToRotationMatrix(qi));
  a = Multiply(Multiply(Multiply(a, ri), Scaling(s)), r);
}
