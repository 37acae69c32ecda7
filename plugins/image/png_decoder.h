#pragma once
// PNG decoding from memory through libpng.

#include <cstddef>
#include <cstdint>

#include "plugins/image/decoded_picture.h"

// What the file's header declares, kept by the importer.
struct PngHeaderC {
  int32_t bit_depth = 0;
  int32_t colour_type = 0;
};

// Decodes a PNG file stored without its 8-byte signature. Gray becomes RGB,
// a palette RGB or (with transparency) RGBA, and 16-bit samples are scaled to
// 8 bits (the header keeps the file's own bit depth). Rows come out bottom row
// first. The header fields are filled as soon as the header is read, also when
// the decode fails later. False on any error, on memory that cannot be had, and
// when the gate refuses the picture.
bool read_png(const uint8_t* bytes, size_t size, DecodedPictureC& picture, PngHeaderC& header,
              const PictureSizeGateT& gate = {});
