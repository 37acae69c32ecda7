/*
 * Tests an oriented box against a symmetric view frustum by looking for an axis on which their
 * projections do not overlap. FrustumIntersectsBox tries up to 26 axes and stops at the first that
 * separates. ProjectFrustum relies on d_ratio, so UpdateDerived has to run after a distance
 * changes and before the test.
 */
#include "engine/foundation/frustum.h"

#include <cmath>

// The derived fields already fit these bounds: 2 / 1 = 2 and -2 * 1 * 2 = -4.
Frustum::Frustum()
    : origin(Vector3::ZERO),
      l_axis(Vector3::UNIT_X),
      u_axis(Vector3::UNIT_Y),
      d_axis(Vector3::UNIT_Z),
      l_bound(1.0f),
      u_bound(1.0f),
      d_min(1.0f),
      d_max(2.0f),
      d_ratio(2.0f),
      l_far_term(-4.0f),
      u_far_term(-4.0f) {}

void Frustum::UpdateDerived() {
  d_ratio = d_max / d_min;
  l_far_term = -2.0f * l_bound * d_max;
  u_far_term = -2.0f * u_bound * d_max;
}

namespace {

struct Interval {
  float lo;
  float hi;
};

float BoxRadius(const OrientedBox& box, const Vector3& m) {
  return box.extent[0] * std::fabs(box.axis[0].Dot(m)) + box.extent[1] * std::fabs(box.axis[1].Dot(m)) +
         box.extent[2] * std::fabs(box.axis[2].Dot(m));
}

// The axis need not have unit length, since both projections grow with it. Touching intervals do
// not count as separated.
bool Separates(const Vector3& c, const OrientedBox& box, const Vector3& m, Interval frustum) {
  const float centre = c.Dot(m);
  const float r = BoxRadius(box, m);
  return centre + r < frustum.lo || centre - r > frustum.hi;
}

// Projects the near rectangle, then stretches the ends that the far one, d_ratio times as large,
// pushes outward. With the default frustum and m = l_axis, [-1, 1] becomes [-2, 2].
Interval ProjectFrustum(const Frustum& f, const Vector3& m) {
  const float p = f.d_min * f.d_axis.Dot(m);
  const float r = f.l_bound * std::fabs(f.l_axis.Dot(m)) + f.u_bound * std::fabs(f.u_axis.Dot(m));
  Interval result{p - r, p + r};
  if (result.lo < 0.0f) result.lo *= f.d_ratio;
  if (result.hi > 0.0f) result.hi *= f.d_ratio;
  return result;
}

}  // namespace

bool FrustumIntersectsBox(const Frustum& f, const OrientedBox& box) {
  const Vector3 c = box.centre - f.origin;

  if (Separates(c, box, f.d_axis, Interval{f.d_min, f.d_max})) return false;

  const float l_far = 2.0f * f.l_bound * f.d_max;
  const float u_far = 2.0f * f.u_bound * f.d_max;
  const Vector3 side_normals[4] = {f.d_min * f.l_axis - f.l_bound * f.d_axis, f.d_min * f.l_axis + f.l_bound * f.d_axis,
                                   f.d_min * f.u_axis - f.u_bound * f.d_axis,
                                   f.d_min * f.u_axis + f.u_bound * f.d_axis};
  // A side plane passes through the origin, so one end is 0; the other is reached at the opposite
  // far corner.
  const Interval side_intervals[4] = {{-l_far, 0.0f}, {0.0f, l_far}, {-u_far, 0.0f}, {0.0f, u_far}};
  for (int i = 0; i < 4; ++i) {
    if (Separates(c, box, side_normals[i], side_intervals[i])) return false;
  }

  for (const Vector3& a : box.axis) {
    if (Separates(c, box, a, ProjectFrustum(f, a))) return false;
  }
  for (const Vector3& a : box.axis) {
    const Vector3 m = f.l_axis.Cross(a);
    if (Separates(c, box, m, ProjectFrustum(f, m))) return false;
  }
  for (const Vector3& a : box.axis) {
    const Vector3 m = f.u_axis.Cross(a);
    if (Separates(c, box, m, ProjectFrustum(f, m))) return false;
  }

  const Vector3 dn = f.d_min * f.d_axis;
  const Vector3 ln = f.l_bound * f.l_axis;
  const Vector3 un = f.u_bound * f.u_axis;
  const Vector3 edges[4] = {dn + ln + un, dn + ln - un, dn - ln + un, dn - ln - un};
  for (const Vector3& e : edges) {
    for (const Vector3& a : box.axis) {
      // Parallel edges give a zero vector, for which both projections are 0 and nothing is
      // separated.
      const Vector3 m = e.Cross(a);
      if (Separates(c, box, m, ProjectFrustum(f, m))) return false;
    }
  }
  return true;
}
