/*
 * Decides from its dimensions alone whether a picture's pixel buffer may be allocated.
 */
#include "plugins/image/decoded_picture.h"

bool picture_size_fits(uint64_t width, uint64_t height, uint64_t bytes_per_pixel) {
  using namespace picture_limits;
  if (width == 0 || height == 0 || bytes_per_pixel == 0) return false;
  // Bounding each factor first keeps the product at 536870912 or less, so it cannot wrap.
  if (width > static_cast<uint64_t>(kMaxSide) || height > static_cast<uint64_t>(kMaxSide)) return false;
  if (bytes_per_pixel > static_cast<uint64_t>(kMaxBytesPerPixel)) return false;
  return width * height * bytes_per_pixel <= kMaxBufferBytes;
}
