#pragma once
// The result of a format decoder: 8-bit channels, rows bottom row first, one
// row directly after the other.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct DecodedPictureC {
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytes_per_pixel = 0;
  // Bits per pixel of the file's own samples (each in whole bytes) when they
  // were deeper than the 8 bits they were brought to; 0 otherwise.
  int32_t file_bits_per_pixel = 0;
};

// Asked by a decoder once the picture's size and its bytes per pixel as decoded
// are known, before the pixels are decoded and their buffer is allocated: false
// refuses the picture. An empty gate takes every picture.
using PictureSizeGateT = std::function<bool(int32_t width, int32_t height, int32_t bytes_per_pixel)>;

// True when the gate is empty or takes the picture; for sizes that
// picture_size_fits has taken already.
inline bool gate_takes(const PictureSizeGateT& gate, uint64_t width, uint64_t height, uint64_t bytes_per_pixel) {
  return !gate ||
         gate(static_cast<int32_t>(width), static_cast<int32_t>(height), static_cast<int32_t>(bytes_per_pixel));
}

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
