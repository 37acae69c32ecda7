#pragma once

#include <vector>

#include "engine/foundation/segmented_curve.h"
#include "engine/foundation/vector3.h"

// Kochanek-Bartels curve through keyed points. Takes over the key arrays;
// every array holds one value per key (segment count + 1). Short arrays are
// cut to the shortest, and a curve needs at least two keys.
class TCBCurve : public SegmentedCurve {
 public:
  TCBCurve(std::vector<float> key_times, std::vector<Vector3> points, std::vector<float> tension,
           std::vector<float> continuity, std::vector<float> bias);

  Vector3 Position(float t) const override;

  const std::vector<Vector3>& GetPoints() const { return m_points; }

 private:
  void ComputeCoefficients();

  std::vector<Vector3> m_points;
  std::vector<float> m_tension;
  std::vector<float> m_continuity;
  std::vector<float> m_bias;
  std::vector<Vector3> m_a;
  std::vector<Vector3> m_b;
  std::vector<Vector3> m_c;
  std::vector<Vector3> m_d;
};
