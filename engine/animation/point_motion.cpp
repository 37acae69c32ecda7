#include "engine/animation/point_motion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/foundation/geometry.h"
#include "engine/foundation/matrix3.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/stream.h"

namespace {

// The quaternion scaled to unit length (unchanged when it has none). The matrix
// to quaternion conversion keeps, and near some angles amplifies, any drift
// from unit length, which the turn added at every update would grow.
Quaternion Unit(const Quaternion& q) {
  const float norm = std::sqrt(q.Dot(q));
  if (!(norm > 0.0f)) return q;
  return Quaternion(q.w / norm, q.x / norm, q.y / norm, q.z / norm);
}

}  // namespace

void PointMotion::Reset(int count) {
  system_linear_speed = 0.0f;
  system_angular_speed = 0.0f;
  system_linear_axis = Vector3::UNIT_Z;
  system_angular_axis = Vector3::UNIT_Z;
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0u;
  linear_speeds.assign(n, 0.0f);
  angular_speeds.assign(n, 0.0f);
  linear_axes.assign(n, Vector3::UNIT_Z);
  angular_axes.assign(n, Vector3::UNIT_Z);
}

void PointMotion::ApplySystem(Spatial& owner, float t) const {
  owner.local_translate += (t * system_linear_speed) * system_linear_axis;
  const Matrix3 turn = Matrix3::FromAxisAngle(system_angular_axis, t * system_angular_speed);
  owner.local_rotate =
      Unit(Quaternion::FromRotationMatrix(Matrix3::Multiply(turn, Quaternion::ToRotationMatrix(owner.local_rotate))));
}

void PointMotion::ApplyPoints(Geometry& geometry, int count, float t) const {
  SmartVector3fDataContainer* vertices = geometry.GetVertices();
  if (vertices == nullptr) return;
  const int points =
      std::min({count, geometry.GetReadableVertexCount(), GetPointCount(), static_cast<int>(linear_axes.size()),
                static_cast<int>(angular_speeds.size()), static_cast<int>(angular_axes.size())});
  for (int i = 0; i < points; ++i) (*vertices)[i] += (t * linear_speeds[i]) * linear_axes[i];

  SmartVector3fDataContainer* normals = geometry.GetNormals();
  if (normals == nullptr || !normals->HasEntries()) return;
  const int turned = std::min(points, normals->GetQuantity());
  for (int i = 0; i < turned; ++i) {
    const Matrix3 turn = Matrix3::FromAxisAngle(angular_axes[i], t * angular_speeds[i]);
    const Vector3 v = Matrix3::MultiplyVector(turn, (*normals)[i]);
    const float length = v.Length();
    (*normals)[i] = length > FLT_EPSILON ? v / length : Vector3::ZERO;
  }
}

void PointMotion::Load(Stream& stream) {
  float linear_speed = 0.0f;
  float angular_speed = 0.0f;
  Vector3 linear_axis = Vector3::UNIT_Z;
  Vector3 angular_axis = Vector3::UNIT_Z;
  stream.Read(linear_speed);
  stream.Read(angular_speed);
  stream.Read(linear_axis);
  stream.Read(angular_axis);
  int32_t n = 0;
  stream.ReadCount(n, POINT_STREAM_SIZE);
  Reset(n);
  system_linear_speed = linear_speed;
  system_angular_speed = angular_speed;
  system_linear_axis = linear_axis;
  system_angular_axis = angular_axis;
  for (float& s : linear_speeds) stream.Read(s);
  for (float& s : angular_speeds) stream.Read(s);
  for (Vector3& a : linear_axes) stream.Read(a);
  for (Vector3& a : angular_axes) stream.Read(a);
}

void PointMotion::Save(Stream& stream, int count) const {
  stream.Write(system_linear_speed);
  stream.Write(system_angular_speed);
  stream.Write(system_linear_axis);
  stream.Write(system_angular_axis);
  const int n = std::max(count, 0);
  stream.Write(static_cast<int32_t>(n));
  auto write = [&stream, n](const auto& values, auto fill) {
    for (int i = 0; i < n; ++i) stream.Write(i < static_cast<int>(values.size()) ? values[i] : fill);
  };
  write(linear_speeds, 0.0f);
  write(angular_speeds, 0.0f);
  write(linear_axes, Vector3::UNIT_Z);
  write(angular_axes, Vector3::UNIT_Z);
}
