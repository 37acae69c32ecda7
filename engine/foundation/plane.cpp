/*
 * Builds a plane from three points; swapping p1 and p2 flips the normal.
 */
#include "engine/foundation/plane.h"

Plane Plane::FromPoints(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
  const Vector3 normal = (p1 - p0).NormalizedCross(p2 - p0);
  return Plane(normal, normal.Dot(p0));
}
