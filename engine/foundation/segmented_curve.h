#pragma once

#include <cstddef>
#include <vector>

#include "engine/foundation/curve.h"

// A curve made of segments between ascending key times.
class SegmentedCurve : public Curve {
 public:
  explicit SegmentedCurve(std::vector<float> key_times);

  // The segment holding t and the time offset into it; clamps to the first
  // and last segment. Halves the key times while they ascend (every time a
  // number), else walks them from the first: either way the same segment.
  void FindSegment(float t, int& segment, float& offset) const;

  int GetSegmentCount() const { return m_segment_count; }
  const std::vector<float>& GetKeyTimes() const { return m_times; }
  // Key times compared by the searches so far.
  std::size_t GetSearchSteps() const { return m_search_steps; }

 protected:
  int m_segment_count;
  std::vector<float> m_times;

 private:
  bool m_ascending = false;
  mutable std::size_t m_search_steps = 0;
};
