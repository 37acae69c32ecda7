/*
 * Converts between a caller's unit, stated as units per second, and timeline ticks, through one
 * rate fixed at construction. At 120 bpm and subdivision 4, 1000 milliseconds at 1000 units per
 * second become 2048 ticks.
 */
#include "core/document/time_base.h"

#include <cmath>

TimeBaseC::TimeBaseC(std::int32_t bpm, std::int32_t beat_subdivision, std::int32_t grid_divisor)
    : m_bpm(bpm),
      m_beat_subdivision(beat_subdivision),
      m_grid_divisor(grid_divisor),
      m_ticks_per_second(bpm > 0 && beat_subdivision > 0
                             ? 256.0 * static_cast<double>(bpm) * static_cast<double>(beat_subdivision) / 60.0
                             : 0.0) {}

double TimeBaseC::convert_to_ticks(double value, double units_per_second) const {
  // Guards the division: zero units per second would otherwise give infinity or NaN, which then
  // spreads through later sums.
  if (units_per_second == 0.0) return 0.0;
  return value / units_per_second * m_ticks_per_second;
}

double TimeBaseC::convert_from_ticks(double ticks, double units_per_second) const {
  if (m_ticks_per_second == 0.0) return 0.0;
  return ticks / m_ticks_per_second * units_per_second;
}

std::int32_t TimeBaseC::get_bpm() const {
  return m_bpm;
}

std::int32_t TimeBaseC::get_beat_subdivision() const {
  return m_beat_subdivision;
}

std::int32_t TimeBaseC::get_grid_divisor() const {
  return m_grid_divisor;
}

std::int32_t TimeBaseC::get_frame() const {
  return m_frame;
}

void TimeBaseC::set_frame(std::int32_t frame) {
  m_frame = frame;
}

std::int32_t ticks_from_double(double value) {
  if (std::isnan(value)) return 0;
  // The limits are tested first because casting a double outside the int32 range is undefined
  // behaviour in C++.
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}
