#pragma once
// A small 5 x 7 bitmap font for the titles and credits of the demo pictures.

#include <cstdint>

namespace pictures {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// Rows of the glyph of a character, top row first, bit 4 the leftmost column;
// null for a character the font does not have (lower case maps to upper case).
const uint8_t* glyph_rows(char c);

}  // namespace pictures
