/*
 * Pins the generator's exact values after seeds 1 and 0, then replays 50 numbers from one seed.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

TEST(RandomTest, FollowsTheClassicSequence) {
  platform::random_seed(1);
  EXPECT_EQ(platform::random_next(), 41);
  EXPECT_EQ(platform::random_next(), 18467);
  EXPECT_EQ(platform::random_next(), 6334);
  platform::random_seed(0);
  EXPECT_EQ(platform::random_next(), 38);
  EXPECT_EQ(platform::random_next(), 7719);
}

TEST(RandomTest, SeedingRestartsTheSequenceAndStaysInRange) {
  // The largest 32-bit seed must also give numbers from 0 to RANDOM_MAX, both ends allowed.
  platform::random_seed(0xFFFFFFFFu);
  int first[50];
  for (int& v : first) {
    v = platform::random_next();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, platform::RANDOM_MAX);
  }
  platform::random_seed(0xFFFFFFFFu);
  for (int v : first) EXPECT_EQ(platform::random_next(), v);
}
