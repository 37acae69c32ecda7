#pragma once
// 2D affine transform applied to row vectors: rows 0 and 1 are the axes,
// row 2 the translation; (x, y) maps to
// (x r0.x + y r1.x + r2.x, x r0.y + y r1.y + r2.y).

#include "core/values/vector2.h"

class Matrix2C {
 public:
  // All three rows (0, 0).
  Matrix2C() = default;

  void set_identity();
  // Identity with the translation v.
  void set_trans(const Vector2C& v);
  // Identity with the axes scaled by v.
  void set_scale(const Vector2C& v);
  // Identity rotated by the angle (radians): rows (cos, sin), (-sin, cos).
  void set_rot(float angle);
  // this . b: transforming by the product equals transforming by this, then by b.
  Matrix2C operator*(const Matrix2C& b) const;

  bool operator==(const Matrix2C& other) const {
    return m[0] == other.m[0] && m[1] == other.m[1] && m[2] == other.m[2];
  }
  bool operator!=(const Matrix2C& other) const { return !(*this == other); }

  Vector2C& operator[](int row) { return m[row]; }
  const Vector2C& operator[](int row) const { return m[row]; }

  Vector2C m[3];
};
