/*
 * Builds 2D row-vector transforms and composes them, each matrix having an implied third column of
 * (0, 0, 1).
 */
#include "core/values/matrix2.h"

#include <cmath>

void Matrix2C::set_identity() {
  m[0] = Vector2C(1.0f, 0.0f);
  m[1] = Vector2C(0.0f, 1.0f);
  m[2] = Vector2C(0.0f, 0.0f);
}

void Matrix2C::set_trans(const Vector2C& v) {
  set_identity();
  m[2] = v;
}

void Matrix2C::set_scale(const Vector2C& v) {
  set_identity();
  m[0].x = v.x;
  m[1].y = v.y;
}

void Matrix2C::set_rot(float angle) {
  set_identity();
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  m[0] = Vector2C(c, s);
  m[1] = Vector2C(-s, c);
}

Matrix2C Matrix2C::operator*(const Matrix2C& b) const {
  Matrix2C r;
  for (int i = 0; i < 3; ++i) {
    r.m[i].x = m[i].x * b.m[0].x + m[i].y * b.m[1].x;
    r.m[i].y = m[i].x * b.m[0].y + m[i].y * b.m[1].y;
  }
  // Only row 2 has the implied 1, so b's translation is added there alone.
  r.m[2].x += b.m[2].x;
  r.m[2].y += b.m[2].y;
  return r;
}
