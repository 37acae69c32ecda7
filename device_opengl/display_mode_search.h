#pragma once
// Choosing the display mode for full screen.

#include <vector>

#include "platform/display_modes.h"

// 24 and 32 bits per pixel name the same 8-bit RGB desktop (one system counts the padding byte,
// another does not); other depths compare as they are.
bool same_pixel_depth(int a, int b);

// The smallest mode of the same depth whose width and height are at least the requested ones (of
// modes of equal area, the first in list order); null when there is none. Every mode is considered,
// the first included.
const platform::DisplayModeC* find_fullscreen_mode(const std::vector<platform::DisplayModeC>& modes, unsigned width,
                                                   unsigned height, int bits_per_pixel);
