/*
 * Checks TCBCurve positions against values worked out independently: Hermite interpolation for
 * zero shape values, chord midpoints for full tension, and the key points themselves. The curves
 * mostly share four fixed points and vary the key times and the three shape values. Other tests
 * cover times outside the range, uneven spacing, sampling, and arrays of unequal length.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/tcb_curve.h"

namespace {

void ExpectNear(const Vector3& e, const Vector3& a, float tol = 1e-5f) {
  EXPECT_NEAR(e.x, a.x, tol);
  EXPECT_NEAR(e.y, a.y, tol);
  EXPECT_NEAR(e.z, a.z, tol);
}

// MakeCurve pairs these with its times, so callers pass four times to use every point.
const std::vector<Vector3> kPoints = {Vector3(0, 0, 0), Vector3(1, 2, 0), Vector3(3, 1, 1), Vector3(4, 4, 2)};

TCBCurve MakeCurve(std::vector<float> times, float tension, float continuity, float bias) {
  // The count is taken first because times is moved from in the return statement.
  const std::size_t n = times.size();
  return TCBCurve(std::move(times), kPoints, std::vector<float>(n, tension), std::vector<float>(n, continuity),
                  std::vector<float>(n, bias));
}

// Cubic Hermite form with end points p0, p1 and tangents m0, m1. At u = 0 the weights leave just
// p0, and at u = 1 just p1.
Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& m0, const Vector3& m1, float u) {
  const float u2 = u * u, u3 = u2 * u;
  return (2 * u3 - 3 * u2 + 1) * p0 + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * p1 + (u3 - u2) * m1;
}

TEST(TCBCurveTest, ZeroShapeIsCatmullRom) {
  const TCBCurve curve = MakeCurve({0, 1, 2, 3}, 0, 0, 0);
  EXPECT_EQ(3, curve.GetSegmentCount());
  EXPECT_EQ(0.0f, curve.GetMinTime());
  EXPECT_EQ(3.0f, curve.GetMaxTime());
  // Inner keys take half the difference of their neighbours; the two end keys have one neighbour
  // and take the full difference to it. This fits only because the keys are one time unit apart.
  const Vector3 tangents[] = {kPoints[1] - kPoints[0], 0.5f * (kPoints[2] - kPoints[0]),
                              0.5f * (kPoints[3] - kPoints[1]), kPoints[3] - kPoints[2]};
  for (int s = 0; s < 3; ++s) {
    for (float u : {0.0f, 0.3f, 0.5f, 0.9f}) {
      ExpectNear(CatmullRom(kPoints[s], kPoints[s + 1], tangents[s], tangents[s + 1], u),
                 curve.Position(static_cast<float>(s) + u));
    }
  }
}

TEST(TCBCurveTest, FullTensionRunsAlongChordsWithZeroSpeedAtKeys) {
  const TCBCurve curve = MakeCurve({0, 1, 2, 3}, 1, 0, 0);
  ExpectNear(0.5f * (kPoints[1] + kPoints[2]), curve.Position(1.5f));
  const Vector3 a = curve.Position(1.0f);
  const Vector3 b = curve.Position(1.001f);
  // With zero tangents the step after the key grows with the square of the time, about 7e-6 here;
  // a Catmull-Rom tangent would give about 1.7e-3 and fail.
  EXPECT_LT((b - a).Length(), 1e-4f);
}

TEST(TCBCurveTest, ClampsAndHitsKeys) {
  const TCBCurve curve = MakeCurve({0, 0.5f, 2, 3}, 0.2f, -0.3f, 0.4f);
  ExpectNear(kPoints[0], curve.Position(-1));
  ExpectNear(kPoints[3], curve.Position(4));
  for (int k = 0; k < 4; ++k)
    ExpectNear(kPoints[static_cast<std::size_t>(k)], curve.Position(k == 0   ? 0
                                                                    : k == 1 ? 0.5f
                                                                             : static_cast<float>(k)));
  int segment = -1;
  float offset = -1;
  // The last key belongs to the end of segment 2, since there is no segment 3 to start.
  curve.FindSegment(3.0f, segment, offset);
  EXPECT_EQ(2, segment);
  EXPECT_EQ(1.0f, offset);
  curve.FindSegment(0.7f, segment, offset);
  EXPECT_EQ(1, segment);
  // The offset is in time units from the segment's first key, 0.7 - 0.5, and is not divided by the
  // segment length of 1.5.
  EXPECT_NEAR(0.2f, offset, 1e-6f);
}

// The segments meeting at 0.5 last 0.5 and 1.5, so tangents have to be scaled by duration for both
// sides to agree. The tolerance is wide because these are one-sided differences.
TEST(TCBCurveTest, UnevenTimesKeepTheSpeedAcrossAKey) {
  const TCBCurve curve = MakeCurve({0, 0.5f, 2, 3}, 0, 0, 0);
  const float h = 1e-3f;
  const Vector3 before = (curve.Position(0.5f) - curve.Position(0.5f - h)) / h;
  const Vector3 after = (curve.Position(0.5f + h) - curve.Position(0.5f)) / h;
  ExpectNear(before, after, 2e-2f);
}

TEST(TCBCurveTest, SamplesEvenlyAndTakesSmallCounts) {
  const TCBCurve curve = MakeCurve({0, 1, 2, 3}, 0, 0, 0);
  Vector3 out[5];
  curve.SamplePositions(0, 1, 5, out);
  // Five samples include both ends, which puts them 0.25 apart.
  for (int i = 0; i < 5; ++i) ExpectNear(curve.Position(0.25f * static_cast<float>(i)), out[i]);
  Vector3 untouched[1] = {Vector3(7, 7, 7)};
  curve.SamplePositions(0, 1, 0, untouched);
  EXPECT_EQ(Vector3(7, 7, 7), untouched[0]);
  // A single sample is taken at the start time, even though the end time lies before it.
  curve.SamplePositions(2, 1, 1, untouched);
  ExpectNear(curve.Position(2), untouched[0]);
  // One segment works with the clamped neighbours; mismatched arrays are cut to the shortest.
  const TCBCurve one(std::vector<float>{0, 1}, {Vector3(0, 0, 0), Vector3(2, 0, 0)}, {0, 0}, {0, 0}, {0, 0});
  ExpectNear(Vector3(1, 0, 0), one.Position(0.5f));
  // Three times but only two points and two continuity values leave two usable keys, hence one
  // segment.
  const TCBCurve cut(std::vector<float>{0, 1, 2}, {Vector3(0, 0, 0), Vector3(2, 0, 0)}, {0, 0, 0}, {0, 0}, {0, 0, 0});
  EXPECT_EQ(1, cut.GetSegmentCount());
}

}  // namespace
