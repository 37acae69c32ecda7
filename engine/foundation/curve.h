#pragma once

#include "engine/foundation/vector3.h"

// A curve in 3D over the parameter range [min time, max time].
class Curve {
 public:
  Curve(float min_time, float max_time) : m_min_time(min_time), m_max_time(max_time) {}
  virtual ~Curve() = default;
  Curve(const Curve&) = delete;
  Curve& operator=(const Curve&) = delete;

  virtual Vector3 Position(float t) const = 0;

  // count points at t0 + i (t1 - t0) / (count - 1); nothing for count <= 0, Position(t0) for count 1.
  void SamplePositions(float t0, float t1, int count, Vector3* out) const;

  float GetMinTime() const { return m_min_time; }
  float GetMaxTime() const { return m_max_time; }

 protected:
  float m_min_time;
  float m_max_time;
};
