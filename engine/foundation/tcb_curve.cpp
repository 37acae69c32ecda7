/*
 * Fits a cubic to each span between neighbouring keys and evaluates it on demand. The constructor
 * first trims the key arrays to a common length, then derives the coefficients once, so Position
 * only finds the segment and evaluates a polynomial. Coefficients are not refreshed afterwards, so
 * code that changes keys, times or parameters must run ComputeCoefficients again.
 */
#include "engine/foundation/tcb_curve.h"

#include <algorithm>
#include <utility>

namespace {

// The key times cut to the number of keys every array provides (none below two).
std::vector<float> TakeKeyTimes(std::vector<float>& times, const std::vector<Vector3>& points,
                                const std::vector<float>& t, const std::vector<float>& c, const std::vector<float>& b) {
  std::size_t n = std::min({times.size(), points.size(), t.size(), c.size(), b.size()});
  // Lengths 5, 4, 5, 5 and 5 give 4 keys; a shortest length of 1 gives 0, since one key spans no
  // segment.
  times.resize(n < 2 ? 0 : n);
  return std::move(times);
}

}  // namespace

// The base is initialised before the members, so TakeKeyTimes still sees the full arrays that are
// moved from afterwards.
TCBCurve::TCBCurve(std::vector<float> key_times, std::vector<Vector3> points, std::vector<float> tension,
                   std::vector<float> continuity, std::vector<float> bias)
    : SegmentedCurve(TakeKeyTimes(key_times, points, tension, continuity, bias)),
      m_points(std::move(points)),
      m_tension(std::move(tension)),
      m_continuity(std::move(continuity)),
      m_bias(std::move(bias)) {
  const std::size_t keys = m_times.size();
  m_points.resize(keys);
  m_tension.resize(keys);
  m_continuity.resize(keys);
  m_bias.resize(keys);
  ComputeCoefficients();
}

void TCBCurve::ComputeCoefficients() {
  const int n = m_segment_count;
  m_a.resize(static_cast<std::size_t>(n));
  m_b.resize(static_cast<std::size_t>(n));
  m_c.resize(static_cast<std::size_t>(n));
  m_d.resize(static_cast<std::size_t>(n));
  for (int s = 0; s < n; ++s) {
    // At the ends the missing neighbour collapses onto the end key. In segment 0, pm equals p0 and
    // f0 becomes 2, so with zero parameters the start tangent is simply d.
    const std::size_t prev = static_cast<std::size_t>(std::max(s - 1, 0));
    const std::size_t next = static_cast<std::size_t>(std::min(s + 2, n));
    const std::size_t i0 = static_cast<std::size_t>(s);
    const std::size_t i1 = i0 + 1;
    const Vector3& p0 = m_points[i0];
    const Vector3& p1 = m_points[i1];
    const Vector3& pm = m_points[prev];
    const Vector3& p2 = m_points[next];
    const float t0 = m_times[i0], t1 = m_times[i1], tm = m_times[prev], t2 = m_times[next];
    const float tension0 = m_tension[i0], continuity0 = m_continuity[i0], bias0 = m_bias[i0];
    const float tension1 = m_tension[i1], continuity1 = m_continuity[i1], bias1 = m_bias[i1];

    const Vector3 d = p1 - p0;
    // Rescales the tangent for uneven key spacing: times 0, 1, 4 around p0 give 2 * 3 / 4 = 1.5,
    // even spacing gives 1. Key times must strictly increase, as their differences are divisors.
    const float f0 = 2.0f * (t1 - t0) / (t1 - tm);
    const Vector3 g = (f0 * (1.0f - tension0) * (1.0f - continuity0) * (1.0f - bias0) * 0.5f) * d +
                      (f0 * (1.0f - tension0) * (1.0f + continuity0) * (1.0f + bias0) * 0.5f) * (p0 - pm);
    const float f1 = 2.0f * (t1 - t0) / (t2 - t0);
    const Vector3 m = (f1 * (1.0f - tension1) * (1.0f + continuity1) * (1.0f - bias1) * 0.5f) * (p2 - p1) +
                      (f1 * (1.0f - tension1) * (1.0f - continuity1) * (1.0f + bias1) * 0.5f) * d;
    m_a[i0] = p0;
    m_b[i0] = g;
    // Chosen so that at u = 1 the four coefficients sum to p0 + d = p1 and the slope is m.
    m_c[i0] = 3.0f * d - 2.0f * g - m;
    m_d[i0] = g + m - 2.0f * d;
  }
}

Vector3 TCBCurve::Position(float t) const {
  if (m_segment_count <= 0) return m_points.empty() ? Vector3::ZERO : m_points.front();
  int s = 0;
  float offset = 0.0f;
  FindSegment(t, s, offset);
  const std::size_t i = static_cast<std::size_t>(s);
  // The tangents were built for a parameter running from 0 to 1, so an offset of 1 in a segment
  // from 2 to 6 becomes 0.25.
  const float u = offset / (m_times[i + 1] - m_times[i]);
  return ((m_d[i] * u + m_c[i]) * u + m_b[i]) * u + m_a[i];
}
