/*
 * Moves points through an affine matrix.
 */
#include "core/values/vector2.h"

#include "core/values/matrix2.h"

Vector2C& Vector2C::operator*=(const Matrix2C& m) {
  // Both results are computed before x changes, because ny needs the old x.
  const float nx = x * m.m[0].x + y * m.m[1].x + m.m[2].x;
  const float ny = x * m.m[0].y + y * m.m[1].y + m.m[2].y;
  x = nx;
  y = ny;
  return *this;
}

Vector2C operator*(const Vector2C& v, const Matrix2C& m) {
  Vector2C result(v);
  result *= m;
  return result;
}
