#pragma once

#include "engine/foundation/matrix3.h"
#include "engine/foundation/vector3.h"

// Centre and radius: the bound of every scene-graph node.
class BoundingSphere {
 public:
  BoundingSphere() : centre(0.0f, 0.0f, 0.0f), radius(0.0f) {}
  BoundingSphere(const Vector3& centre_value, float radius_value) : centre(centre_value), radius(radius_value) {}

  bool operator==(const BoundingSphere& other) const { return centre == other.centre && radius == other.radius; }

  // Centre of the points' axis-aligned box, radius to the farthest point; no points give (0, 0, 0), 0.
  void ComputeFromPoints(int count, const Vector3* points);
  // This bound placed by rotation, translation and uniform scale.
  BoundingSphere Transform(const Matrix3& rotation, const Vector3& translation, float scale) const;
  // Grows this bound to contain the other too.
  void Merge(const BoundingSphere& other);
  // True when the ray (unit direction) may hit the sphere.
  bool TestRay(const Vector3& origin, const Vector3& direction) const;

  Vector3 centre;
  float radius;
};
