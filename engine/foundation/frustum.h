#pragma once

#include "engine/foundation/oriented_box.h"
#include "engine/foundation/vector3.h"

// A symmetric view frustum. Whoever changes a bound or a distance sets the
// derived fields again with UpdateDerived.
class Frustum {
 public:
  Frustum();

  // D ratio, L far term and U far term from the bounds and distances.
  void UpdateDerived();

  Vector3 origin;
  Vector3 l_axis;
  Vector3 u_axis;
  Vector3 d_axis;
  float l_bound;
  float u_bound;
  float d_min;
  float d_max;
  float d_ratio;
  float l_far_term;
  float u_far_term;
};

// Separating-axis test: false when some axis separates the box from the frustum.
bool FrustumIntersectsBox(const Frustum& frustum, const OrientedBox& box);
