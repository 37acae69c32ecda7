#pragma once
// Conversions of stored or computed floats to integers: truncation toward
// zero that saturates at the int32 range, NaN giving 0.

#include <cmath>
#include <cstdint>

inline std::int32_t saturate_to_int(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

inline std::int32_t saturate_to_int(float value) {
  return saturate_to_int(static_cast<double>(value));
}
