#pragma once
// Bringing picture sides to powers of two for texturing.

#include <cstdint>

// The power of two a picture side is brought to: the next power up, unless the
// side is much closer to the power below (300 -> 256, 341 -> 512, 1 -> 1).
int32_t round_to_power_of_two(int32_t side);

// Bilinear resampling in 16.16 fixed point of a picture with 8, 24 or 32 bits
// per pixel into a buffer of dw x dh pixels; other depths write nothing. Sides
// must be at least 1. Always answers true.
bool resample_image(int32_t bits_per_pixel, const uint8_t* source, int32_t sw, int32_t sh, uint8_t* destination,
                    int32_t dw, int32_t dh);
