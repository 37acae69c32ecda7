#pragma once

#include "engine/foundation/vector3.h"

// The points p with normal . p = constant.
class Plane {
 public:
  Plane() = default;
  constexpr Plane(const Vector3& normal_value, float constant_value) : normal(normal_value), constant(constant_value) {}

  // Normal = unit (p1 - p0) x (p2 - p0), constant = normal . p0; degenerate points give (0, 0, 0) and 0.
  static Plane FromPoints(const Vector3& p0, const Vector3& p1, const Vector3& p2);
  float DistanceTo(const Vector3& p) const { return normal.Dot(p) - constant; }

  Vector3 normal;
  float constant;
};
