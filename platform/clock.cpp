/*
 * Both readings come from steady_clock and share its origin; they differ in unit, and the
 * millisecond one drops the fraction.
 */
#include "platform/clock.h"

#include <chrono>

namespace platform {

std::int64_t clock_milliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t performance_counter() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t performance_frequency() {
  // Matches performance_counter's nanoseconds.
  return 1000000000;
}

}  // namespace platform
