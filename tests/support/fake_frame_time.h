#pragma once
// Stands in for the time source of every frame clock while it lives, so that
// what a frame draws stays exact: the time moves only when the test moves it,
// or by a fixed step at each reading when the test sets one. The source it
// replaced comes back when it ends.

#include <cstdint>
#include <utility>

#include "core/player/frame_clock.h"

class FakeFrameTimeC {
 public:
  explicit FakeFrameTimeC(std::int64_t step_per_reading_ms = 0) : m_step_ms(step_per_reading_ms) {
    m_replaced = FrameClockC::set_time_source([this] {
      ++m_readings;
      const std::int64_t now = m_now_ms;
      m_now_ms += m_step_ms;
      return now;
    });
  }
  ~FakeFrameTimeC() { FrameClockC::set_time_source(std::move(m_replaced)); }
  FakeFrameTimeC(const FakeFrameTimeC&) = delete;
  FakeFrameTimeC& operator=(const FakeFrameTimeC&) = delete;

  void advance(std::int64_t ms) { m_now_ms += ms; }
  void set_step(std::int64_t ms_per_reading) { m_step_ms = ms_per_reading; }
  // Readings of the time since the fake took over.
  int readings() const { return m_readings; }

 private:
  std::int64_t m_now_ms = 0;
  std::int64_t m_step_ms;
  int m_readings = 0;
  FrameClockC::TimeSource m_replaced;
};
