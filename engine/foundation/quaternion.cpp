/*
 * Implements quaternion arithmetic for rotations: products, axis-angle and matrix conversions,
 * exponential and logarithm, and interpolation along arcs. Angles are in radians, and the
 * functions that recover one go through ClampedArcCosine. Squad is layered on SlerpSpin and Slerp,
 * which weight their two inputs by sines. Those three do not renormalise, so they rely on unit
 * inputs.
 */
#include "engine/foundation/quaternion.h"

#include <cfloat>
#include <cmath>

#include "engine/foundation/math_constants.h"

const Quaternion Quaternion::IDENTITY(1.0f, 0.0f, 0.0f, 0.0f);
const Quaternion Quaternion::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

// Rounding can push the dot product of two unit quaternions just past 1, where std::acos gives
// NaN; the clamp gives 0 instead. A NaN input fails the first test and yields PI.
float ClampedArcCosine(float c) {
  if (c > -1.0f) {
    if (c < 1.0f) return std::acos(c);
    return 0.0f;
  }
  return PI;
}

Quaternion Quaternion::Negate(const Quaternion& q) {
  return Quaternion(-q.w, -q.x, -q.y, -q.z);
}

Quaternion Quaternion::Multiply(const Quaternion& p, const Quaternion& q) {
  return Quaternion(p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + q.w * p.x + (p.y * q.z - p.z * q.y),
                    p.w * q.y + q.w * p.y + (p.z * q.x - p.x * q.z), p.w * q.z + q.w * p.z + (p.x * q.y - p.y * q.x));
}

// The axis must have unit length for a unit result. A quarter turn about z gives (0.7071, 0, 0,
// 0.7071).
Quaternion Quaternion::FromAxisAngle(const Vector3& axis, float angle) {
  const float half = 0.5f * angle;
  const float s = std::sin(half);
  return Quaternion(std::cos(half), s * axis.x, s * axis.y, s * axis.z);
}

void Quaternion::ToAxisAngle(const Quaternion& q, float& angle, Vector3& axis) {
  const float n = q.x * q.x + q.y * q.y + q.z * q.z;
  // A zero vector part has no direction to normalise, so the x axis stands in with angle 0.
  if (n > 0.0f) {
    angle = 2.0f * ClampedArcCosine(q.w);
    const float inverse = 1.0f / std::sqrt(n);
    axis = Vector3(q.x * inverse, q.y * inverse, q.z * inverse);
  } else {
    angle = 0.0f;
    axis = Vector3(1.0f, 0.0f, 0.0f);
  }
}

Quaternion Quaternion::FromRotationMatrix(const Matrix3& r) {
  const float trace = r(0, 0) + r(1, 1) + r(2, 2);
  Quaternion q;
  // For a rotation matrix the trace is 4w² - 1, so root is 2w and a positive trace keeps the
  // divisor above 1.
  if (trace > 0.0f) {
    const float root = std::sqrt(trace + 1.0f);
    q.w = 0.5f * root;
    const float f = 0.5f / root;
    q.x = (r(2, 1) - r(1, 2)) * f;
    q.y = (r(0, 2) - r(2, 0)) * f;
    q.z = (r(1, 0) - r(0, 1)) * f;
    return q;
  }
  // With w small, the largest diagonal entry picks the largest of x, y and z to divide by. A half
  // turn about x has diagonal (1, -1, -1): i = 0, root = 2, x = 1, w = 0.
  int i = 0;
  if (r(1, 1) > r(0, 0)) i = 1;
  if (r(2, 2) > r(i, i)) i = 2;
  const int j = (i + 1) % 3;
  const int k = (j + 1) % 3;
  const float root = std::sqrt(r(i, i) - r(j, j) - r(k, k) + 1.0f);
  float* v[3] = {&q.x, &q.y, &q.z};
  *v[i] = 0.5f * root;
  const float f = 0.5f / root;
  q.w = (r(k, j) - r(j, k)) * f;
  *v[j] = (r(j, i) + r(i, j)) * f;
  *v[k] = (r(k, i) + r(i, k)) * f;
  return q;
}

Matrix3 Quaternion::ToRotationMatrix(const Quaternion& q) {
  const float tx = 2.0f * q.x, ty = 2.0f * q.y, tz = 2.0f * q.z;
  const float twx = tx * q.w, twy = ty * q.w, twz = tz * q.w;
  const float txx = tx * q.x, txy = ty * q.x, txz = tz * q.x;
  const float tyy = ty * q.y, tyz = tz * q.y, tzz = tz * q.z;
  return Matrix3(1.0f - tyy - tzz, txy - twz, txz + twy,  //
                 txy + twz, 1.0f - txx - tzz, tyz - twx,  //
                 txz - twy, tyz + twx, 1.0f - txx - tyy);
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
  const float norm = q.Dot(q);
  // Written as a negated test so that a NaN norm also returns ZERO.
  if (!(norm > 0.0f)) return ZERO;
  const float inverse = 1.0f / norm;
  return Quaternion(q.w * inverse, -q.x * inverse, -q.y * inverse, -q.z * inverse);
}

Quaternion Quaternion::Exp(const Quaternion& q) {
  const float angle = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  const float s = std::sin(angle);
  Quaternion r(std::cos(angle), q.x, q.y, q.z);
  // Skipping the scale avoids 0 / 0 at angle zero, where sin(angle) / angle tends to 1. The
  // input's w is ignored.
  if (std::fabs(s) >= FLT_EPSILON) {
    const float f = s / angle;
    r.x *= f;
    r.y *= f;
    r.z *= f;
  }
  return r;
}

// Undoes Exp for a unit q: (0, 1, 0, 0) has angle PI/2 and gives (0, 1.5708, 0, 0).
Quaternion Quaternion::Log(const Quaternion& q) {
  Quaternion r(0.0f, q.x, q.y, q.z);
  if (std::fabs(q.w) < 1.0f) {
    const float angle = ClampedArcCosine(q.w);
    const float s = std::sin(angle);
    if (std::fabs(s) >= FLT_EPSILON) {
      const float f = angle / s;
      r.x *= f;
      r.y *= f;
      r.z *= f;
    }
  }
  return r;
}

namespace {

Quaternion Blend(const Quaternion& p, float wp, const Quaternion& q, float wq) {
  return Quaternion(wp * p.w + wq * q.w, wp * p.x + wq * q.x, wp * p.y + wq * q.y, wp * p.z + wq * q.z);
}

}  // namespace

Quaternion Quaternion::Slerp(float t, const Quaternion& p, const Quaternion& q) {
  const float angle = ClampedArcCosine(p.Dot(q));
  // Coinciding inputs would make the divisor s zero.
  if (std::fabs(angle) < FLT_EPSILON) return p;
  const float s = std::sin(angle);
  return Blend(p, std::sin((1.0f - t) * angle) / s, q, std::sin(t * angle) / s);
}

Quaternion Quaternion::SlerpSpin(float t, const Quaternion& p, const Quaternion& q, int spins) {
  const float angle = ClampedArcCosine(p.Dot(q));
  if (std::fabs(angle) < FLT_EPSILON) return p;
  const float s = std::sin(angle);
  // The phase is 0 at t = 0, giving p. At t = 1 it is PI times spins, giving q, or -q for odd
  // spins, which is the same rotation.
  const float phase = PI * static_cast<float>(spins) * t;
  return Blend(p, std::sin((1.0f - t) * angle - phase) / s, q, std::sin(t * angle + phase) / s);
}

Quaternion Quaternion::Squad(float t, const Quaternion& q0, const Quaternion& a, const Quaternion& b,
                             const Quaternion& q1, int spins) {
  // The outer weight is 0 at t = 0 and t = 1 and peaks at 0.5 for t = 0.5, so the curve starts at
  // q0 and ends on q1's rotation while a and b only bend it between.
  return Slerp(2.0f * t * (1.0f - t), SlerpSpin(t, q0, q1, spins), SlerpSpin(t, a, b, spins));
}
