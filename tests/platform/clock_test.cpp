/*
 * Checks that both platform clocks advance by at least the time slept.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(ClockTest, MonotonicMillisecondsAdvance) {
  const std::int64_t start = platform::clock_milliseconds();
  const std::int64_t counter = platform::performance_counter();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::int64_t elapsed = platform::clock_milliseconds() - start;
  EXPECT_GE(elapsed, 20);
  // Converts 20 ms to ticks: a frequency of 1000000 would give 20000.
  EXPECT_GE(platform::performance_counter() - counter, 20 * platform::performance_frequency() / 1000);
}
