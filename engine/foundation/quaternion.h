#pragma once

#include "engine/foundation/matrix3.h"
#include "engine/foundation/vector3.h"

// Quaternion stored (w, x, y, z); unit quaternions stand for rotations.
class Quaternion {
 public:
  Quaternion() = default;
  constexpr Quaternion(float w_value, float x_value, float y_value, float z_value)
      : w(w_value), x(x_value), y(y_value), z(z_value) {}

  bool operator==(const Quaternion& q) const { return w == q.w && x == q.x && y == q.y && z == q.z; }
  bool operator!=(const Quaternion& q) const { return !(*this == q); }
  float Dot(const Quaternion& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }

  static Quaternion Negate(const Quaternion& q);
  // Hamilton product p q.
  static Quaternion Multiply(const Quaternion& p, const Quaternion& q);
  static Quaternion FromAxisAngle(const Vector3& axis, float angle);
  static void ToAxisAngle(const Quaternion& q, float& angle, Vector3& axis);
  static Quaternion FromRotationMatrix(const Matrix3& r);
  static Matrix3 ToRotationMatrix(const Quaternion& q);
  // Conjugate over the squared norm; ZERO when the norm is not positive.
  static Quaternion Inverse(const Quaternion& q);
  static Quaternion Exp(const Quaternion& q);
  static Quaternion Log(const Quaternion& q);
  // No shorter-arc correction: a negative dot product takes the longer arc.
  static Quaternion Slerp(float t, const Quaternion& p, const Quaternion& q);
  static Quaternion SlerpSpin(float t, const Quaternion& p, const Quaternion& q, int spins);
  static Quaternion Squad(float t, const Quaternion& q0, const Quaternion& a, const Quaternion& b, const Quaternion& q1,
                          int spins);

  static const Quaternion IDENTITY;
  static const Quaternion ZERO;

  float w;
  float x;
  float y;
  float z;
};

// acos(c) for -1 < c < 1, 0 at or above 1, PI at or below -1.
float ClampedArcCosine(float c);
