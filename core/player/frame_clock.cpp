/*
 * Measures each frame against a time limit and remembers the verdict until the next frame begins.
 * The time source and the limit are function-local statics shared by all clocks, while start time,
 * serial and reported names belong to one clock.
 */
#include "core/player/frame_clock.h"

#include <utility>

#include "platform/clock.h"
#include "platform/debug_output.h"

namespace {

FrameClockC::TimeSource& time_source() {
  static FrameClockC::TimeSource source;
  return source;
}

std::int64_t& limit_ms() {
  static std::int64_t limit = FrameClockC::FRAME_TIME_LIMIT_MS;
  return limit;
}

std::int64_t now_ms() {
  const FrameClockC::TimeSource& source = time_source();
  return source ? source() : platform::clock_milliseconds();
}

}  // namespace

FrameClockC& FrameClockC::player() {
  static FrameClockC clock;
  return clock;
}

FrameClockC::TimeSource FrameClockC::set_time_source(TimeSource source) {
  return std::exchange(time_source(), std::move(source));
}

std::int64_t FrameClockC::set_limit_ms(std::int64_t limit) {
  return std::exchange(limit_ms(), limit);
}

void FrameClockC::begin_frame() {
  ++m_serial;
  m_start_ms = now_ms();
  m_unread_steps = 0;
  m_open = true;
  m_over = false;
}

void FrameClockC::end_frame() {
  m_open = false;
}

bool FrameClockC::is_over(const char* kind, const char* name) {
  if (!m_open) return false;
  // Once over, a frame stays over and the time is not read again.
  if (m_over) return true;
  m_unread_steps = 0;
  // Strictly past the limit: with a start of 5000 and a limit of 1000, 6000 still passes and 6001
  // does not.
  if (now_ms() - m_start_ms <= limit_ms()) return false;
  m_over = true;
  report(kind, name);
  return true;
}

void FrameClockC::report(const char* kind, const char* name) {
  std::string what = std::string(kind) + " '" + (name != nullptr && name[0] != '\0' ? name : "(unnamed)") + "'";
  // The set outlives frames, so a given kind and name is printed once per clock.
  if (!m_reported.insert(what).second) return;
  platform::debug_outputf("%s: what a frame draws past %lld ms is left out.\n", what.c_str(),
                          static_cast<long long>(limit_ms()));
}
