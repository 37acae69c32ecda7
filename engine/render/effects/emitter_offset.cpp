/*
 * Turns a shape number and a phase into a displacement: shapes 1 to 6 read the sine and cosine, 7
 * to 13 draw random numbers, and other values give zero.
 */
#include "engine/render/effects/emitter_offset.h"

#include <cmath>
#include <cstdint>

#include "platform/random.h"

namespace {

// Largest float below 2^31.
constexpr float kSeedLimit = 2147483520.0f;

}  // namespace

Vector3 EmitterOffset(int shape, float phase, float radius) {
  // Truncation toward zero; phases outside int (and NaN) are clamped first.
  int seed = 0;
  // Casting a float outside the range of int is undefined, hence the test; NaN fails all three
  // comparisons and keeps seed 0.
  if (phase > -kSeedLimit && phase < kSeedLimit) {
    seed = static_cast<int>(phase);
  } else if (phase > 0.0f) {
    seed = INT32_MAX;
  } else if (phase < 0.0f) {
    seed = INT32_MIN;
  }
  platform::random_seed(static_cast<unsigned int>(seed));
  const float s = radius * std::sin(phase);
  const float c = radius * std::cos(phase);
  const auto r = [radius] {
    // Maps a draw of 0 to -radius and one of 32767 to +radius.
    return radius * (static_cast<float>(platform::random_next()) * (1.0f / 32767.0f) - 0.5f) * 2.0f;
  };
  switch (static_cast<unsigned>(shape)) {
    case 1:
      return Vector3(s, c, 0);
    case 2:
      return Vector3(s, 0, c);
    case 3:
      return Vector3(0, s, c);
    case 4:
      return Vector3(s, 0, 0);
    case 5:
      return Vector3(0, s, 0);
    case 6:
      return Vector3(0, 0, s);
    case 7:
      return Vector3(r(), 0, 0);
    case 8:
      return Vector3(0, r(), 0);
    case 9:
      return Vector3(0, 0, r());
    case 10: {
      // Drawn into a local because C++ leaves the order of argument evaluation open; the first
      // draw goes to y.
      const float first = r();
      return Vector3(r(), first, 0);
    }
    case 11: {
      const float first = r();
      return Vector3(r(), 0, first);
    }
    case 12: {
      const float first = r();
      return Vector3(0, r(), first);
    }
    case 13: {
      const float first = r();
      const float second = r();
      return Vector3(r(), second, first);
    }
    default:
      return Vector3(0, 0, 0);
  }
}
