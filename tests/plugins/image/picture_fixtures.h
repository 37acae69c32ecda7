#pragma once
// Small pictures encoded inside the tests through the encoder side of the
// decoding libraries.

#include <cstdint>
#include <vector>

#include "tools/pictures/picture_encoders.h"

namespace fixtures {

// Pixel (x, y) of a test pattern, y counted from the top row.
inline uint8_t pattern(int x, int y, int channel) {
  return static_cast<uint8_t>((x * 37 + y * 91 + channel * 71) & 0xFF);
}

// Samples of the pattern, rows top row first.
inline std::vector<uint8_t> pattern_samples(int width, int height, int channels) {
  std::vector<uint8_t> s;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) s.push_back(pattern(x, y, c));
  return s;
}

// Smooth picture for lossy formats: values change slowly across the picture.
inline std::vector<uint8_t> smooth_samples(int width, int height, int channels) {
  std::vector<uint8_t> s;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        s.push_back(static_cast<uint8_t>(c == 0   ? x * 255 / (width > 1 ? width - 1 : 1)
                                         : c == 1 ? y * 255 / (height > 1 ? height - 1 : 1)
                                                  : 128));
  return s;
}

inline std::vector<uint8_t> png(int width, int height, int colour_type, int channels, bool interlaced = false) {
  pictures::PngPictureC picture;
  picture.width = width;
  picture.height = height;
  picture.colour_type = colour_type;
  picture.interlaced = interlaced;
  picture.samples = pattern_samples(width, height, channels);
  return pictures::encode_png(picture);
}

// 16 bits per sample: sample value (pattern << 8) | 0x5A, big-endian.
inline std::vector<uint8_t> png16(int width, int height, int colour_type, int channels) {
  pictures::PngPictureC picture;
  picture.width = width;
  picture.height = height;
  picture.colour_type = colour_type;
  picture.bit_depth = 16;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        picture.samples.push_back(pattern(x, y, c));
        picture.samples.push_back(0x5A);
      }
  return pictures::encode_png(picture);
}

// Palette of four colours; entry i has alpha 255 - 60 i when transparent.
inline std::vector<uint8_t> palette_png(int width, int height, bool transparent) {
  pictures::PngPictureC picture;
  picture.width = width;
  picture.height = height;
  picture.colour_type = PNG_COLOR_TYPE_PALETTE;
  for (int i = 0; i < 4; ++i) {
    picture.palette.push_back(
        png_color{static_cast<png_byte>(i * 80), static_cast<png_byte>(255 - i * 50), static_cast<png_byte>(i * 10)});
    if (transparent) picture.transparency.push_back(static_cast<uint8_t>(255 - 60 * i));
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.samples.push_back(static_cast<uint8_t>((x + y) % 4));
  return pictures::encode_png(picture);
}

// The stored form of the PNG importer: the file without its 8-byte signature.
inline std::vector<uint8_t> without_signature(const std::vector<uint8_t>& file) {
  return file.size() < 8 ? std::vector<uint8_t>() : std::vector<uint8_t>(file.begin() + 8, file.end());
}

inline std::vector<uint8_t> jpeg(int width, int height, int channels) {
  return pictures::encode_jpeg(smooth_samples(width, height, channels), width, height, channels, 95);
}

// Lossless JPEG-2000 of the pattern scaled to the precision.
inline std::vector<uint8_t> jpeg2000(int width, int height, int components, int precision, bool jp2,
                                     OPJ_COLOR_SPACE space = OPJ_CLRSPC_SRGB) {
  pictures::Jpeg2000PictureC picture;
  picture.width = width;
  picture.height = height;
  picture.precision = precision;
  picture.jp2 = jp2;
  picture.colour_space = space;
  const int shift = precision > 8 ? precision - 8 : 0;
  for (int c = 0; c < components; ++c) {
    std::vector<int32_t> plane;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) plane.push_back((pattern(x, y, c) << shift) | (shift ? 1 : 0));
    picture.planes.push_back(plane);
  }
  return pictures::encode_jpeg2000(picture);
}

}  // namespace fixtures
