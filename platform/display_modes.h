#pragma once
// Display modes of the primary display, and full screen for a window.

#include <vector>

#include "platform/window.h"

namespace platform {

struct DisplayModeC {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;  // as the window system reports it (24 for 8-bit RGB in 32-bit words)
  int refresh_rate = 0;    // Hz, 0 when unknown
};

// Every mode of the primary display, in the window system's order; empty without a display.
std::vector<DisplayModeC> display_modes();

// Bits per pixel of the desktop; 0 without a display.
int desktop_bits_per_pixel();

// Puts the window into full screen in `mode`. False when the window system refuses.
bool enter_fullscreen(WindowHandle window, const DisplayModeC& mode);

// Leaves full screen (the desktop's mode returns).
bool leave_fullscreen(WindowHandle window);

bool is_fullscreen(WindowHandle window);

}  // namespace platform
