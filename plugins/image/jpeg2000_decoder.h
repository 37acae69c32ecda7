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
// All components must then have the same size. Samples of up to 8 bits are
// written as they are, deeper ones scaled to 8 bits (the picture notes the
// file's bits per pixel, each sample in whole bytes); rows bottom row first.
// False on any error, on memory that cannot be had, and when the gate refuses.
bool decode_jpeg2000(const uint8_t* bytes, size_t size, DecodedPictureC& picture, const PictureSizeGateT& gate = {});
