/*
 * Tests conversion between time units and ticks, with the rate derived from tempo and beat
 * subdivision as 256 * bpm * subdivision / 60, so the defaults give 256 * 120 * 4 / 60 = 2048
 * ticks per second. Settings that yield no usable rate must give zero, and conversion to integer
 * ticks must truncate and clamp.
 */
#include "core/document/time_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(TimeBaseTest, ConvertsBetweenUnitsAndTicks) {
  const TimeBaseC defaults;
  EXPECT_EQ(defaults.get_bpm(), 120);
  EXPECT_EQ(defaults.get_beat_subdivision(), 4);
  EXPECT_EQ(defaults.get_grid_divisor(), 2);
  EXPECT_EQ(defaults.get_frame(), 0);
  EXPECT_EQ(defaults.get_ticks_per_second(), 2048.0);
  EXPECT_EQ(defaults.convert_to_ticks(1000, 1000), 2048.0);
  // The second argument is units per second: 10 / 1 * 2048 = 20480.
  EXPECT_EQ(defaults.convert_to_ticks(10, 1), 20480.0);
  EXPECT_EQ(defaults.convert_from_ticks(1024, 1), 0.5);
  EXPECT_EQ(defaults.convert_from_ticks(20480, 1000), 10000.0);

  const TimeBaseC fast(140, 4, 2);
  EXPECT_DOUBLE_EQ(fast.get_ticks_per_second(), 256.0 * 140 * 4 / 60);
  // One second is 2389.33 ticks, cut to 2389.
  EXPECT_EQ(ticks_from_double(fast.convert_to_ticks(1, 1)), 2389);
  EXPECT_EQ(ticks_from_double(-fast.convert_to_ticks(1, 1)), -2389);  // toward zero
}

TEST(TimeBaseTest, UnusableSettingsGiveZeroInsteadOfInfinities) {
  for (const TimeBaseC& base : {TimeBaseC(0, 4, 2), TimeBaseC(120, 0, 2), TimeBaseC(-5, 4, 2)}) {
    EXPECT_EQ(base.get_ticks_per_second(), 0.0);
    EXPECT_EQ(base.convert_to_ticks(1000, 1000), 0.0);
    EXPECT_EQ(base.convert_from_ticks(1000, 1000), 0.0);
  }
  EXPECT_EQ(TimeBaseC().convert_to_ticks(5, 0), 0.0);
}

TEST(TimeBaseTest, TicksFromDoubleSaturates) {
  EXPECT_EQ(ticks_from_double(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(ticks_from_double(1e300), INT32_MAX);
  EXPECT_EQ(ticks_from_double(-std::numeric_limits<double>::infinity()), INT32_MIN);
  // Just below the limit the fraction is dropped rather than rounded up to INT32_MAX.
  EXPECT_EQ(ticks_from_double(2147483646.9), 2147483646);
}

TEST(TimeBaseTest, KeepsTheFrameWord) {
  TimeBaseC base;
  base.set_frame(42);
  EXPECT_EQ(base.get_frame(), 42);
}
