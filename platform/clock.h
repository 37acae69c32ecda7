#pragma once
// Monotonic time of the process.

#include <cstdint>

namespace platform {

// Milliseconds of a monotonic clock (never goes back; the origin is arbitrary).
// Subtract two readings before narrowing to 32 bits.
std::int64_t clock_milliseconds();

// A high-resolution monotonic counter and its ticks per second.
std::int64_t performance_counter();
std::int64_t performance_frequency();

}  // namespace platform
