/*
 * Computes in double the planes and column-major matrices of the mirror, shadow and texture
 * projection passes. ComputeWorldPlane supplies the unit-normal plane that BuildReflectionMatrix
 * depends on and BuildShadowMatrix also takes. For a projector, the frustum check and the view
 * matrix must both succeed before the matrix is used.
 */
#include "engine/render/multi_pass.h"

#include <cmath>

#include "engine/foundation/camera.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/tri_mesh.h"

bool ComputeWorldPlane(const TriMesh& plane, const Vector3& normal, const Vector3& point, PlaneEquation& out) {
  // The matrix the mesh is drawn with: rotation and uniform scale, so the
  // linear part carries normals up to their length.
  const Matrix4& m = plane.identity_model ? Matrix4::IDENTITY : plane.world_matrix_with_offset;
  double n[3];
  for (int r = 0; r < 3; ++r) {
    n[r] = double(m(r, 0)) * normal.x + double(m(r, 1)) * normal.y + double(m(r, 2)) * normal.z;
  }
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Written as a negated comparison so that a NaN length fails too.
  if (!(length > 1e-12) || !std::isfinite(length)) return false;
  for (double& v : n) v /= length;
  const Vector3 q = Matrix4::TransformPoint(m, point);
  out.a = n[0];
  out.b = n[1];
  out.c = n[2];
  // Makes the plane pass through the transformed point: normal (0, 1, 0) and a point at y 3 give d
  // = -3.
  out.d = -(n[0] * q.x + n[1] * q.y + n[2] * q.z);
  return std::isfinite(out.d);
}

void BuildReflectionMatrix(const PlaneEquation& plane, float out[16]) {
  const double n[3] = {plane.a, plane.b, plane.c};
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) {
      out[4 * col + row] = static_cast<float>((row == col ? 1.0 : 0.0) - 2.0 * n[row] * n[col]);
    }
    out[4 * col + 3] = 0.0f;
  }
  // With that normal and d = -3 the y translation is 6, so a point at y 5 lands at -5 + 6 = 1,
  // mirrored about 3.
  for (int row = 0; row < 3; ++row) out[12 + row] = static_cast<float>(-2.0 * plane.d * n[row]);
  out[15] = 1.0f;
}

void BuildShadowMatrix(const PlaneEquation& plane, const double light[4], float out[16]) {
  const double p[4] = {plane.a, plane.b, plane.c, plane.d};
  const double dot = p[0] * light[0] + p[1] * light[1] + p[2] * light[2] + p[3] * light[3];
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      // For the plane y = 0 and a light at (0, 10, 0, 1), dot is 10. The point (2, 5, 0, 1)
      // becomes (20, 0, 0, 5), which the divide by w puts at x 4, y 0.
      out[4 * col + row] = static_cast<float>((row == col ? dot : 0.0) - light[row] * p[col]);
    }
  }
}

namespace {

bool Unit(const Vector3& v, double out[3]) {
  const double length = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
  if (!(length > 1e-12) || !std::isfinite(length)) return false;
  out[0] = v.x / length;
  out[1] = v.y / length;
  out[2] = v.z / length;
  return true;
}

void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

bool BuildProjectorViewMatrix(const Camera& projector, float out[16]) {
  const Vector3& d = projector.GetDirection();
  double f[3];
  double up[3];
  if (!Unit(Vector3(-d.x, -d.y, -d.z), f) || !Unit(projector.GetUp(), up)) return false;
  double r[3];
  Cross(up, f, r);
  // An up vector parallel to the direction gives a zero cross product, which Unit refuses.
  if (!Unit(Vector3(float(r[0]), float(r[1]), float(r[2])), r)) return false;
  double u[3];
  // Recomputed from two perpendicular unit vectors, so the frame is orthonormal even when the
  // camera's up is tilted.
  Cross(f, r, u);
  const Vector3& at = projector.GetLocation();
  const double* rows[3] = {r, u, f};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) out[4 * col + row] = static_cast<float>(rows[row][col]);
    // Sends the projector's own location to the origin.
    out[12 + row] = static_cast<float>(-(rows[row][0] * at.x + rows[row][1] * at.y + rows[row][2] * at.z));
    out[4 * row + 3] = 0.0f;
  }
  out[15] = 1.0f;
  // Narrowing to float can overflow. The matrix is already written by then, so it counts only when
  // the result is true.
  for (int i = 0; i < 16; ++i) {
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

bool IsProjectorFrustumValid(const Camera& projector) {
  float n = 0.0f, f = 0.0f, l = 0.0f, r = 0.0f, t = 0.0f, b = 0.0f;
  projector.GetFrustum(n, f, l, r, t, b);
  for (float v : {n, f, l, r, t, b}) {
    if (!std::isfinite(v)) return false;
  }
  return l < r && b < t && n > 0.0f && n < f;
}
