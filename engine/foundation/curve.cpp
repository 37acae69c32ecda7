/*
 * Samples a curve at evenly spaced parameters, both ends included.
 */
#include "engine/foundation/curve.h"

void Curve::SamplePositions(float t0, float t1, int count, Vector3* out) const {
  if (count <= 0 || out == nullptr) return;
  if (count == 1) {
    out[0] = Position(t0);
    return;
  }
  // The count is at least 2 here, so the divisor is not zero; 0 to 1 with count 5 steps by 0.25.
  const float step = (t1 - t0) / static_cast<float>(count - 1);
  for (int i = 0; i < count; ++i) out[i] = Position(t0 + static_cast<float>(i) * step);
}
