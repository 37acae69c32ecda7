#include "engine/foundation/segmented_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A curve with no shape of its own: only its segments are looked at.
class Segments : public SegmentedCurve {
 public:
  using SegmentedCurve::SegmentedCurve;
  Vector3 Position(float) const override { return Vector3::ZERO; }
};

// The segment of t as a walk from the first key time finds it.
void WalkToSegment(const std::vector<float>& times, float t, int& segment, float& offset) {
  const int n = times.size() > 1 ? static_cast<int>(times.size()) - 1 : 0;
  segment = 0;
  offset = 0.0f;
  if (n <= 0 || !(t > times[0])) return;
  if (t >= times[static_cast<std::size_t>(n)]) {
    segment = n - 1;
    offset = times[static_cast<std::size_t>(n)] - times[static_cast<std::size_t>(n - 1)];
    return;
  }
  int s = 0;
  while (s < n - 1 && !(t < times[static_cast<std::size_t>(s + 1)])) ++s;
  segment = s;
  offset = t - times[static_cast<std::size_t>(s)];
}

TEST(SegmentedCurveTest, FindsTheSegmentAWalkFromTheFirstKeyFinds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::vector<float>> key_times = {
      {},
      {1},
      {0, 1},
      {0, 0.25f, 0.5f, 0.75f, 1},
      {0, 1, 1, 1, 2, 3},  // repeated times
      {0, 0, 0},           // all one time
      {0, 2, 1, 3},        // not ascending
      {0, nan, 2, 3},      // a time that is not a number
      {-inf, -1, 0, inf},
  };
  const std::vector<float> probes = {-inf,  -2, -1,   -0.5f, 0,    0.1f, 0.25f, 0.3f, 0.5f,
                                     0.99f, 1,  1.5f, 2,     2.5f, 3,    4,     inf,  nan};
  for (const std::vector<float>& times : key_times) {
    const Segments curve(times);
    for (float t : probes) {
      int expected_segment = -1, segment = -2;
      float expected_offset = 0.0f, offset = 0.0f;
      WalkToSegment(times, t, expected_segment, expected_offset);
      curve.FindSegment(t, segment, offset);
      SCOPED_TRACE(testing::Message() << times.size() << " keys, t " << t);
      EXPECT_EQ(expected_segment, segment);
      if (std::isnan(expected_offset)) {
        EXPECT_TRUE(std::isnan(offset));
      } else {
        EXPECT_EQ(expected_offset, offset);
      }
    }
  }
}

// A curve of many segments sampled densely: each sample compares a number of
// key times that grows with the logarithm of the segments, not with them.
TEST(SegmentedCurveTest, SamplesCompareKeyTimesLogarithmicallyInTheSegments) {
  constexpr int kSegments = 1024;
  constexpr int kSamples = 4096;
  std::vector<float> times;
  for (int k = 0; k <= kSegments; ++k) times.push_back(static_cast<float>(k) / kSegments);
  const Segments curve(times);
  for (int i = 0; i < kSamples; ++i) {
    int segment = 0;
    float offset = 0.0f;
    curve.FindSegment(static_cast<float>(i) / kSamples, segment, offset);
  }
  EXPECT_LE(curve.GetSearchSteps(), std::size_t{kSamples} * 10) << "key times compared";
}

}  // namespace
