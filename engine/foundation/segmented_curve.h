#pragma once

#include <vector>

#include "engine/foundation/curve.h"

// A curve made of segments between ascending key times.
class SegmentedCurve : public Curve {
 public:
  explicit SegmentedCurve(std::vector<float> key_times);

  // The segment holding t and the time offset into it; clamps to the first and last segment.
  void FindSegment(float t, int& segment, float& offset) const;

  int GetSegmentCount() const { return m_segment_count; }
  const std::vector<float>& GetKeyTimes() const { return m_times; }

 protected:
  int m_segment_count;
  std::vector<float> m_times;
};
