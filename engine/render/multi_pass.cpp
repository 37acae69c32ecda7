#include "engine/render/multi_pass.h"

#include <cmath>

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
  if (!(length > 1e-12) || !std::isfinite(length)) return false;
  for (double& v : n) v /= length;
  const Vector3 q = Matrix4::TransformPoint(m, point);
  out.a = n[0];
  out.b = n[1];
  out.c = n[2];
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
  for (int row = 0; row < 3; ++row) out[12 + row] = static_cast<float>(-2.0 * plane.d * n[row]);
  out[15] = 1.0f;
}

void BuildShadowMatrix(const PlaneEquation& plane, const double light[4], float out[16]) {
  const double p[4] = {plane.a, plane.b, plane.c, plane.d};
  const double dot = p[0] * light[0] + p[1] * light[1] + p[2] * light[2] + p[3] * light[3];
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      out[4 * col + row] = static_cast<float>((row == col ? dot : 0.0) - light[row] * p[col]);
    }
  }
}
