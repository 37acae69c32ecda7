/*
 * Picks a full-screen mode in one pass that filters by depth and size, then compares areas.
 */
#include "device_opengl/display_mode_search.h"

namespace {

int canonical_depth(int bits) {
  return bits == 24 ? 32 : bits;
}

}  // namespace

bool same_pixel_depth(int a, int b) {
  return canonical_depth(a) == canonical_depth(b);
}

const platform::DisplayModeC* find_fullscreen_mode(const std::vector<platform::DisplayModeC>& modes, unsigned width,
                                                   unsigned height, int bits_per_pixel) {
  // The window system lists the largest modes first: look at every mode and keep the smallest that fits.
  const platform::DisplayModeC* best = nullptr;
  // Widened before multiplying, so large sides can't overflow.
  const auto area = [](const platform::DisplayModeC& mode) {
    return static_cast<unsigned long long>(mode.width) * static_cast<unsigned long long>(mode.height);
  };
  for (const auto& mode : modes) {
    // Must come before the unsigned casts below, which would turn a negative side into a huge one
    // that fits every request.
    if (mode.width < 0 || mode.height < 0) continue;
    if (!same_pixel_depth(mode.bits_per_pixel, bits_per_pixel)) continue;
    if (static_cast<unsigned>(mode.width) < width || static_cast<unsigned>(mode.height) < height) continue;
    if (best == nullptr || area(mode) < area(*best)) best = &mode;
  }
  return best;
}
