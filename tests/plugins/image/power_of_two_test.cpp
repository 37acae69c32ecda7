// Rounding picture sides to powers of two and the bilinear resampler.

#include <gtest/gtest.h>

#include <vector>

#include "plugins/image/power_of_two.h"

namespace {

TEST(RoundToPowerOfTwo, Table) {
  const std::vector<std::pair<int, int>> table = {
      {0, 1},     {1, 1},     {2, 2},     {3, 4},      {5, 8},      {6, 8},      {9, 8},     {10, 8},
      {11, 16},   {200, 256}, {256, 256}, {300, 256},  {340, 256},  {341, 512},  {400, 512}, {480, 512},
      {600, 512}, {640, 512}, {682, 512}, {683, 1024}, {800, 1024}, {8192, 8192}};
  for (const auto& [side, rounded] : table) EXPECT_EQ(round_to_power_of_two(side), rounded) << side;
}

TEST(ResampleImage, TwoByTwoToFourByFour) {
  // Left column 0, right column 255; and an all-255 picture.
  const std::vector<uint8_t> ramp = {0, 255, 0, 255};
  std::vector<uint8_t> out(16, 7);
  EXPECT_TRUE(resample_image(8, ramp.data(), 2, 2, out.data(), 4, 4));
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(out[y * 4 + 0], 0);
    EXPECT_EQ(out[y * 4 + 1], 83);
    EXPECT_EQ(out[y * 4 + 2], 168);
    EXPECT_EQ(out[y * 4 + 3], 253);
  }
  const std::vector<uint8_t> white(4, 255);
  EXPECT_TRUE(resample_image(8, white.data(), 2, 2, out.data(), 4, 4));
  for (uint8_t v : out) EXPECT_EQ(v, 253);
}

TEST(ResampleImage, ChannelsAreComputedAlike) {
  // A 2x1 RGB and RGBA picture: each channel behaves like a one-channel ramp.
  for (int channels : {3, 4}) {
    std::vector<uint8_t> source;
    for (int x = 0; x < 2; ++x)
      for (int c = 0; c < channels; ++c) source.push_back(static_cast<uint8_t>(x ? 255 - c : c));
    std::vector<uint8_t> out(4 * 2 * channels, 0);
    EXPECT_TRUE(resample_image(channels * 8, source.data(), 2, 1, out.data(), 4, 2));
    for (int y = 0; y < 2; ++y)
      for (int c = 0; c < channels; ++c) {
        EXPECT_EQ(out[(y * 4 + 0) * channels + c], (c * 65535u >> 16) * 65535u >> 16);
        EXPECT_EQ(out[(y * 4 + 3) * channels + c], ((255u - c) * 65535u >> 16) * 65535u >> 16);
      }
  }
}

TEST(ResampleImage, OnePixelSidesAndOtherDepths) {
  // A 300 x 1 strip rounds to 256 x 1; a 1 x 1 picture spreads over 4 x 4.
  std::vector<uint8_t> strip(300);
  for (int i = 0; i < 300; ++i) strip[i] = static_cast<uint8_t>(i % 256);
  std::vector<uint8_t> out(256, 0);
  EXPECT_TRUE(resample_image(8, strip.data(), 300, 1, out.data(), 256, 1));
  EXPECT_EQ(out[0], 0);
  const std::vector<uint8_t> dot = {200};
  std::vector<uint8_t> spread(16, 0);
  EXPECT_TRUE(resample_image(8, dot.data(), 1, 1, spread.data(), 4, 4));
  for (uint8_t v : spread) EXPECT_EQ(v, 198);  // 200 -> 199 -> 198 by the truncating weights
  // 48 bits per pixel: nothing is written.
  std::vector<uint8_t> wide(6 * 4, 1), untouched(6 * 16, 9);
  EXPECT_TRUE(resample_image(48, wide.data(), 2, 2, untouched.data(), 4, 4));
  for (uint8_t v : untouched) EXPECT_EQ(v, 9);
}

}  // namespace
