#pragma once
// JPEG decoding from memory through libjpeg.

#include <cstddef>
#include <cstdint>

#include "plugins/image/decoded_picture.h"

// True when the bytes start like a JPEG file (FF D8 FF).
bool is_jpeg_data(const uint8_t* bytes, size_t size);

// Decodes a JPEG file into RGB (gray and YCbCr pictures are converted), 3 bytes
// per pixel, rows bottom row first. CMYK pictures, broken files, memory that
// cannot be had and pictures the gate refuses fail.
bool decode_jpeg(const uint8_t* bytes, size_t size, DecodedPictureC& picture, const PictureSizeGateT& gate = {});
