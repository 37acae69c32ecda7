/*
 * Implements the vector arithmetic kept out of the header, with special results for a zero divisor
 * and for very short vectors. The compound operators change the vector in place and return it, and
 * plain division goes through the compound one, so both treat zero alike.
 */
#include "engine/foundation/vector3.h"

#include <cfloat>
#include <cmath>

#include "engine/foundation/matrix3.h"

const Vector3 Vector3::ZERO(0.0f, 0.0f, 0.0f);
const Vector3 Vector3::UNIT_X(1.0f, 0.0f, 0.0f);
const Vector3 Vector3::UNIT_Y(0.0f, 1.0f, 0.0f);
const Vector3 Vector3::UNIT_Z(0.0f, 0.0f, 1.0f);
const Vector3 Vector3::ONE(1.0f, 1.0f, 1.0f);

Vector3 Vector3::operator/(float s) const {
  Vector3 result = *this;
  result /= s;
  return result;
}

Vector3& Vector3::operator/=(float s) {
  // Negative zero compares equal as well and also gives positive FLT_MAX.
  if (s == 0.0f) {
    x = y = z = FLT_MAX;
  } else {
    const float inverse = 1.0f / s;
    x *= inverse;
    y *= inverse;
    z *= inverse;
  }
  return *this;
}

Vector3& Vector3::operator+=(const Vector3& v) {
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}

Vector3& Vector3::operator-=(const Vector3& v) {
  x -= v.x;
  y -= v.y;
  z -= v.z;
  return *this;
}

Vector3& Vector3::operator*=(float s) {
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

Vector3 Vector3::Cross(const Vector3& v) const {
  // UNIT_X cross UNIT_Y gives UNIT_Z; swapping the operands flips the sign.
  return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
}

float Vector3::Length() const {
  return std::sqrt(x * x + y * y + z * z);
}

float Vector3::Normalize() {
  const float length = Length();
  // A NaN length fails this test too, so such a vector ends as zero.
  if (length > FLT_EPSILON) {
    const float inverse = 1.0f / length;
    x *= inverse;
    y *= inverse;
    z *= inverse;
    return length;
  }
  x = y = z = 0.0f;
  return 0.0f;
}

float Vector3::NormalizeAbove(float tolerance) {
  const float length = Length();
  if (length > tolerance) {
    const float inverse = 1.0f / length;
    x *= inverse;
    y *= inverse;
    z *= inverse;
    return length;
  }
  return 0.0f;
}

Vector3 Vector3::NormalizedCross(const Vector3& other) const {
  Vector3 result = Cross(other);
  result.Normalize();
  return result;
}

Vector3 Vector3::MultiplyMatrix(const Matrix3& m) const {
  // For a pure rotation this undoes the matrix-times-column product, which TriMesh::Pick uses to
  // enter model space.
  return Vector3(x * m(0, 0) + y * m(1, 0) + z * m(2, 0), x * m(0, 1) + y * m(1, 1) + z * m(2, 1),
                 x * m(0, 2) + y * m(1, 2) + z * m(2, 2));
}
