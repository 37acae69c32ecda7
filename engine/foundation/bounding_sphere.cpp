/*
 * Builds, places, merges and ray-tests bounding spheres, comparing squared lengths where it can
 * and taking a root only when a real length is needed.
 */
#include "engine/foundation/bounding_sphere.h"

#include <algorithm>
#include <cmath>

void BoundingSphere::ComputeFromPoints(int count, const Vector3* points) {
  if (count <= 0 || points == nullptr) {
    centre = Vector3(0.0f, 0.0f, 0.0f);
    radius = 0.0f;
    return;
  }
  Vector3 low = points[0];
  Vector3 high = points[0];
  for (int i = 1; i < count; ++i) {
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], points[i][k]);
      high[k] = std::max(high[k], points[i][k]);
    }
  }
  centre = 0.5f * (low + high);
  float largest = 0.0f;
  for (int i = 0; i < count; ++i) largest = std::max(largest, (points[i] - centre).SquaredLength());
  radius = std::sqrt(largest);
}

BoundingSphere BoundingSphere::Transform(const Matrix3& rotation, const Vector3& translation, float scale) const {
  return BoundingSphere(scale * Matrix3::MultiplyVector(rotation, centre) + translation, scale * radius);
}

void BoundingSphere::Merge(const BoundingSphere& other) {
  const Vector3 d = centre - other.centre;
  const float l2 = d.SquaredLength();
  const float dr = other.radius - radius;
  // The gap between the radii is at least the distance between the centres, so one sphere contains
  // the other and the larger is kept.
  if (dr * dr >= l2) {
    if (dr >= 0.0f) *this = other;
    return;
  }
  const float l = std::sqrt(l2);
  // Unit spheres at x = 0 and x = 4 give l = 4, centre x = 2 and radius 3. The test avoids
  // dividing by a tiny l.
  if (l > 1e-6f) centre = other.centre + ((l + radius - other.radius) / (2.0f * l)) * d;
  radius = 0.5f * (l + radius + other.radius);
}

bool BoundingSphere::TestRay(const Vector3& origin, const Vector3& direction) const {
  const Vector3 d = origin - centre;
  const float c = d.SquaredLength() - radius * radius;
  if (c <= 0.0f) return true;
  const float b = d.Dot(direction);
  // The origin is outside here, so a hit needs a ray heading inward and a real root: distance 5
  // straight at radius 3 gives c = 16 <= 25.
  return b < 0.0f && c <= b * b;
}
