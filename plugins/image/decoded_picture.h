#pragma once
// The result of a format decoder: 8-bit channels (or wider samples, big-endian
// per sample), rows bottom row first, one row directly after the other.

#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodedPictureC {
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytes_per_pixel = 0;
};

// Limits applied to every picture before its buffers are allocated. Pictures
// outside them fail to decode, as a broken file does.
namespace picture_limits {
constexpr int32_t kMaxSide = 8192;
constexpr int32_t kMaxComponents = 4;
constexpr int32_t kMaxBytesPerSample = 2;
constexpr int32_t kMaxBytesPerPixel = kMaxComponents * kMaxBytesPerSample;
constexpr size_t kMaxBufferBytes = size_t{256} << 20;
}  // namespace picture_limits

// True when a buffer of width x height x bytes-per-pixel stays within the limits.
bool picture_size_fits(uint64_t width, uint64_t height, uint64_t bytes_per_pixel);
