#pragma once
// Projections as GL loads them (column-major) and meshes that scenes put
// around a camera at the origin looking down -z: what a draw may fill is
// told against these.

#include <cmath>
#include <vector>

#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"

namespace view_scenes {

constexpr double kPi = 3.14159265358979323846;

// glFrustum of a vertical field of view in degrees and a width : height.
inline std::vector<float> Perspective(double fovy, double aspect, double near_value, double far_value) {
  const double f = 1.0 / std::tan(fovy * kPi / 360.0);
  return {float(f / aspect),
          0,
          0,
          0,
          0,
          float(f),
          0,
          0,
          0,
          0,
          float((far_value + near_value) / (near_value - far_value)),
          -1,
          0,
          0,
          float(2.0 * far_value * near_value / (near_value - far_value)),
          0};
}

inline std::vector<float> Ortho(double left, double right, double bottom, double top, double near_value,
                                double far_value) {
  return {float(2.0 / (right - left)),
          0,
          0,
          0,
          0,
          float(2.0 / (top - bottom)),
          0,
          0,
          0,
          0,
          float(-2.0 / (far_value - near_value)),
          0,
          float(-(right + left) / (right - left)),
          float(-(top + bottom) / (top - bottom)),
          float(-(far_value + near_value) / (far_value - near_value)),
          1};
}

// A mesh of the triangles listed corner by corner, with an effect model.
inline RefPtr<TriMesh> Triangles(const std::vector<Vector3>& corners) {
  const int n = static_cast<int>(corners.size());
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(n));
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(n));
  for (int i = 0; i < n; ++i) {
    (*vertices)[i] = corners[static_cast<std::size_t>(i)];
    (*indices)[i] = i;
  }
  RefPtr<TriMesh> mesh(new TriMesh(n, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, n / 3, indices, nullptr));
  mesh->AttachEffect(new EffectModel());
  return mesh;
}

// The corners of two triangles making the quad a b c d.
inline std::vector<Vector3> Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
  return {a, b, c, a, c, d};
}

// A tube of radius 1 about the z axis, a regular polygon of the sides given:
// 8 rings 8 units apart from z = 8, behind the eye, to z = -48.
constexpr int kTunnelRings = 8;
constexpr float kTunnelFirst = 8.0f;
constexpr float kTunnelSpacing = 8.0f;
inline float TunnelEnd() {
  return kTunnelFirst - kTunnelSpacing * (kTunnelRings - 1);
}

inline std::vector<Vector3> Tunnel(int sides) {
  std::vector<Vector3> corners;
  const auto at = [sides](int side, int ring) {
    const double angle = 2.0 * kPi * side / sides;
    return Vector3(float(std::cos(angle)), float(std::sin(angle)), kTunnelFirst - kTunnelSpacing * ring);
  };
  for (int ring = 0; ring + 1 < kTunnelRings; ++ring) {
    for (int side = 0; side < sides; ++side) {
      for (const Vector3& c : Quad(at(side, ring), at(side + 1, ring), at(side + 1, ring + 1), at(side, ring + 1))) {
        corners.push_back(c);
      }
    }
  }
  return corners;
}

// A square of the half side given, facing the eye at the depth given.
inline std::vector<Vector3> Square(float half, float z) {
  return Quad(Vector3(-half, -half, z), Vector3(half, -half, z), Vector3(half, half, z), Vector3(-half, half, z));
}

}  // namespace view_scenes
