#pragma once
// JPEG-2000 decoding (JP2 files and J2K code streams) from memory through OpenJPEG,
// with the conversion of gray and YCC pictures to sRGB.

#include <cstddef>
#include <cstdint>

#include "plugins/image/decoded_picture.h"

enum class Jpeg2000KindE { kNone, kJp2, kJ2k };

// Recognises a JP2 signature box or a J2K code stream start (FF 4F FF 51).
Jpeg2000KindE detect_jpeg2000(const uint8_t* bytes, size_t size);

// Decodes the picture and converts it to sRGB: one gray component becomes three
// (gray with alpha becomes RGBA), YCC becomes RGB with its chroma brought to full
// size; three or four components in another or no colour space count as sRGB.
// All components must then have the same size. Each sample takes (precision + 7) / 8
// bytes, most significant first, written as it is; rows bottom row first.
bool decode_jpeg2000(const uint8_t* bytes, size_t size, DecodedPictureC& picture);
