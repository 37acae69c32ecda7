#include "engine/foundation/segmented_curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

SegmentedCurve::SegmentedCurve(std::vector<float> key_times)
    : Curve(key_times.empty() ? 0.0f : key_times.front(), key_times.empty() ? 0.0f : key_times.back()),
      m_segment_count(key_times.size() > 1 ? static_cast<int>(key_times.size()) - 1 : 0),
      m_times(std::move(key_times)) {
  m_ascending = std::none_of(m_times.begin(), m_times.end(), [](float t) { return std::isnan(t); }) &&
                std::is_sorted(m_times.begin(), m_times.end());
}

void SegmentedCurve::FindSegment(float t, int& segment, float& offset) const {
  const int n = m_segment_count;
  if (n <= 0) {
    segment = 0;
    offset = 0.0f;
    return;
  }
  // A NaN time compares false everywhere and is treated like a time before the first key.
  if (!(t > m_times[0])) {
    segment = 0;
    offset = 0.0f;
    return;
  }
  if (t >= m_times[static_cast<std::size_t>(n)]) {
    segment = n - 1;
    offset = m_times[static_cast<std::size_t>(n)] - m_times[static_cast<std::size_t>(n - 1)];
    return;
  }
  int s = 0;
  if (m_ascending) {
    // The first s < n - 1 with t < time s + 1, as the walk below finds it.
    int lo = 0;
    int hi = n - 1;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      ++m_search_steps;
      if (t < m_times[static_cast<std::size_t>(mid + 1)]) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    s = lo;
  } else {
    while (s < n - 1 && !(t < m_times[static_cast<std::size_t>(s + 1)])) {
      ++m_search_steps;
      ++s;
    }
  }
  segment = s;
  offset = t - m_times[static_cast<std::size_t>(s)];
}
