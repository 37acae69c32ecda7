#pragma once
// 2D box of two corners.

#include "core/values/vector2.h"

class BBox2C {
 public:
  BBox2C() = default;
  BBox2C(const Vector2C& min_, const Vector2C& max_) : min(min_), max(max_) {}

  // A copy with min and max swapped on each axis where min is greater.
  BBox2C normalize() const;
  // The normalised box intersected with the limits (used as they are); a box
  // wholly outside collapses onto the nearest edge of the limits.
  BBox2C trim(const BBox2C& limits) const;

  bool operator==(const BBox2C& other) const { return min == other.min && max == other.max; }
  bool operator!=(const BBox2C& other) const { return !(*this == other); }

  Vector2C min;
  Vector2C max;
};
