#pragma once
// How long a frame has run. The play loop begins a frame of the player's clock
// before it draws its layers and ends it after; whatever draws inside it
// (layers, nested compositions, pictures of compositions, blur passes, scenes)
// asks before each further step whether the frame is over, and once it is, the
// rest of that frame is left out. A scene drawn outside any frame of the player
// times its frames on a clock of its own.
//
// Main thread only. Every clock reads the one time source of the process,
// which tests replace, and the one limit, which tests may lower.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

class FrameClockC {
 public:
  // How long a frame may run, all its layers and scenes together.
  static constexpr std::int64_t FRAME_TIME_LIMIT_MS = 1000;
  // Steps of work a polled check lets pass between two readings of the time.
  static constexpr std::size_t POLL_STEPS = 64;

  // Milliseconds of a monotonic clock.
  using TimeSource = std::function<std::int64_t()>;

  // The clock of the player's frames.
  static FrameClockC& player();

  // Replaces the time source of every clock (an empty one stands for the
  // monotonic clock); answers the one it replaced.
  static TimeSource set_time_source(TimeSource source);
  // Sets the limit of every clock; answers the old one.
  static std::int64_t set_limit_ms(std::int64_t limit);

  // Starts a frame (with the next serial) at the time read now.
  void begin_frame();
  void end_frame();
  bool is_open() const { return m_open; }
  // The serial of the frame begun last; 0 before the first.
  std::uint64_t get_serial() const { return m_serial; }

  // True once the open frame has run past the limit since it began; reads
  // the time. The first time a frame is found over, standard error gets one
  // line naming what was being drawn ("<kind> '<name>'"), unless that was
  // named before. Outside a frame: false.
  bool is_over(const char* kind, const char* name);
  // The same for checks made very often: `steps` of work are counted, and
  // the time is read once POLL_STEPS have passed since the last reading.
  bool poll(std::size_t steps, const char* kind, const char* name) {
    if (!m_open) return false;
    if (m_over) return true;
    // Below POLL_STEPS here, so the sum cannot wrap.
    if (steps < POLL_STEPS - m_unread_steps) {
      m_unread_steps += steps;
      return false;
    }
    return is_over(kind, name);
  }
  // Whether the open frame was found over, without reading the time.
  bool was_found_over() const { return m_open && m_over; }

 private:
  void report(const char* kind, const char* name);

  std::uint64_t m_serial = 0;
  std::int64_t m_start_ms = 0;
  std::size_t m_unread_steps = 0;
  bool m_open = false;
  bool m_over = false;
  std::set<std::string> m_reported;
};
