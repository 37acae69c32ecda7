#pragma once
// Bitmap fonts for GL text: the face that fontconfig picks for a font description is rasterised
// with FreeType into one glBitmap display list per character.

#include <string>

namespace platform {

// A font description: the handle that GUI drawing code selects.
struct FontC {
  std::string face = "sans";  // a fontconfig pattern: family name, optionally with ":bold" and the like
  int pixel_height = 14;
};

// The font file fontconfig picks for the description; empty when there is none.
std::string find_font_file(const FontC& font);

// Compiles characters first .. first + count - 1 (Latin-1 codes) into the display lists
// list_base + 0 .. list_base + count - 1 of the current GL context. Each list draws the character's
// glyph at the raster position and advances it; control characters get lists that draw nothing.
// False when no font file or face can be opened, or no context is current.
bool build_font_display_lists(const FontC& font, unsigned first, unsigned count, unsigned list_base);

}  // namespace platform
