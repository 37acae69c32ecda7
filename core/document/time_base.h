#pragma once
// Tempo of the timeline. A tick is 1/256 of a subdivision of a beat, so there
// are 256 x bpm x subdivision / 60 ticks per second (2048 for 120 bpm and 4).
// The conversions give unrounded doubles; callers truncate toward zero
// (ticks_from_double does that safely).

#include <cstdint>

class TimeBaseC {
 public:
  // A bpm or subdivision of 0 or less gives a rate of 0: conversions to
  // ticks give 0 and conversions from ticks give 0.
  TimeBaseC(std::int32_t bpm = 120, std::int32_t beat_subdivision = 4, std::int32_t grid_divisor = 2);
  virtual ~TimeBaseC() = default;

  // value / units_per_second x ticks per second.
  virtual double convert_to_ticks(double value, double units_per_second) const;
  // ticks / ticks per second x units_per_second.
  virtual double convert_from_ticks(double ticks, double units_per_second) const;
  virtual std::int32_t get_bpm() const;
  virtual std::int32_t get_beat_subdivision() const;
  virtual std::int32_t get_grid_divisor() const;
  virtual std::int32_t get_frame() const;
  virtual void set_frame(std::int32_t frame);

  double get_ticks_per_second() const { return m_ticks_per_second; }

 private:
  std::int32_t m_bpm;
  std::int32_t m_beat_subdivision;
  std::int32_t m_grid_divisor;
  double m_ticks_per_second;
  std::int32_t m_frame = 0;
};

// A double truncated toward zero into the tick range: NaN gives 0, values
// beyond the int32 range give its ends.
std::int32_t ticks_from_double(double value);
