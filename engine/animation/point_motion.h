#pragma once

#include <vector>

#include "engine/foundation/vector3.h"

class Geometry;
class Spatial;
class Stream;

// Constant-rate motion of a point set and its owner: the owner's local
// transform moves along one axis and turns about another; every point moves
// along its own axis and turns its normal about its own axis. Each step
// applies the given control time as the amount of motion.
class PointMotion {
 public:
  // Bytes a point takes in a stream record: two speeds and two axes.
  static constexpr int POINT_STREAM_SIZE = 32;
  // Bytes of the system speeds and axes plus the point count.
  static constexpr int SYSTEM_STREAM_SIZE = 36;

  // Speeds 0, axes (0, 0, 1), count points.
  void Reset(int count);
  int GetPointCount() const { return static_cast<int>(linear_speeds.size()); }

  // Local translate and rotate of the owner.
  void ApplySystem(Spatial& owner, float t) const;
  // The first count vertices (and normals, when the geometry has some); count
  // is lowered to what the arrays and containers hold.
  void ApplyPoints(Geometry& geometry, int count, float t) const;

  // The system values, the point count and the four arrays. The count is
  // bounded by the bytes left; a bad count fails the stream.
  void Load(Stream& stream);
  // Writes count points, padding with still points past the arrays.
  void Save(Stream& stream, int count) const;

  float system_linear_speed = 0.0f;
  float system_angular_speed = 0.0f;
  Vector3 system_linear_axis{0.0f, 0.0f, 1.0f};
  Vector3 system_angular_axis{0.0f, 0.0f, 1.0f};
  std::vector<float> linear_speeds;
  std::vector<float> angular_speeds;
  std::vector<Vector3> linear_axes;
  std::vector<Vector3> angular_axes;
};
