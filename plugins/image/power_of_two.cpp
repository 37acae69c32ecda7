/*
 * Picks power-of-two sides for a picture and resamples pixels to a given size. The resampler walks
 * the destination in order, keeping its source position in 16.16 fixed point: the high half
 * selects a pixel and the low half weights it against its neighbour.
 */
#include "plugins/image/power_of_two.h"

#include <cstddef>

// p becomes the first power not below the side. The lower power wins only when its distance is
// under half the distance to p: 340 gives 84 < 86 and so 256, while 341 gives 85 < 85, which is
// false, and so 512. An exact power stays as it is.
int32_t round_to_power_of_two(int32_t side) {
  int64_t p = 1;
  while (p < side) p <<= 1;
  const int64_t lower = p / 2;
  if (side - lower < (p - side) / 2) return static_cast<int32_t>(lower);
  return static_cast<int32_t>(p);
}

namespace {

// Step between destination samples so that the first and last samples fall on
// the first and last source samples; a destination side of 1 reads sample 0.
int32_t sample_step(int32_t source_side, int32_t destination_side) {
  if (destination_side <= 1) return 0;
  // Widened to 64 bits because the shift overflows 32 bits from a side of 32768. Going from 4 to 7
  // samples gives 196608 / 6 = 32768, half a source pixel per step. The division rounds down, so
  // the last sample never passes the last source pixel.
  const int64_t span = (static_cast<int64_t>(source_side) << 16) - 0x10000;
  return static_cast<int32_t>(span / (destination_side - 1));
}

}  // namespace

bool resample_image(int32_t bits_per_pixel, const uint8_t* source, int32_t sw, int32_t sh, uint8_t* destination,
                    int32_t dw, int32_t dh) {
  int channels = 0;
  switch (bits_per_pixel) {
    case 8:
      channels = 1;
      break;
    case 24:
      channels = 3;
      break;
    case 32:
      channels = 4;
      break;
    default:
      return true;
  }
  if (source == nullptr || destination == nullptr || sw < 1 || sh < 1 || dw < 1 || dh < 1) return true;
  const int32_t step_x = sample_step(sw, dw);
  const int32_t step_y = sample_step(sh, dh);
  const size_t source_pitch = static_cast<size_t>(sw) * channels;
  uint8_t* out = destination;
  uint32_t fy = 0;
  for (int32_t y = 0; y < dh; ++y, fy += static_cast<uint32_t>(step_y)) {
    const int32_t r0 = static_cast<int32_t>(fy >> 16);
    // The last row has no successor and is blended with itself, which keeps the read inside the
    // source; columns do the same.
    const int32_t r1 = r0 + 1 < sh ? r0 + 1 : sh - 1;
    const uint32_t wy = fy & 0xFFFF;
    const uint8_t* row0 = source + static_cast<size_t>(r0) * source_pitch;
    const uint8_t* row1 = source + static_cast<size_t>(r1) * source_pitch;
    uint32_t fx = 0;
    for (int32_t x = 0; x < dw; ++x, fx += static_cast<uint32_t>(step_x)) {
      const int32_t c0 = static_cast<int32_t>(fx >> 16);
      const int32_t c1 = c0 + 1 < sw ? c0 + 1 : sw - 1;
      const uint32_t wx = fx & 0xFFFF;
      for (int k = 0; k < channels; ++k) {
        const uint32_t a = row0[static_cast<size_t>(c0) * channels + k];
        const uint32_t b = row0[static_cast<size_t>(c1) * channels + k];
        const uint32_t c = row1[static_cast<size_t>(c0) * channels + k];
        const uint32_t d = row1[static_cast<size_t>(c1) * channels + k];
        // The two weights add up to 0xFFFF, so the sum stays within 32 bits even for 255. With a =
        // 100, b = 200 and wx = 0x8000 the result is 149, as the shift truncates.
        const uint32_t top = (a * (0xFFFF - wx) + b * wx) >> 16;
        const uint32_t bottom = (c * (0xFFFF - wx) + d * wx) >> 16;
        *out++ = static_cast<uint8_t>((bottom * wy + top * (0xFFFF - wy)) >> 16);
      }
    }
  }
  return true;
}
