#pragma once
// An RGBA drawing surface of float channels (0..1) for making the demo pictures.

#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

struct RgbaC {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;
};

class CanvasC {
 public:
  CanvasC(int width, int height, RgbaC fill = RgbaC{});

  int width() const { return m_width; }
  int height() const { return m_height; }
  RgbaC& at(int x, int y) { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
  const RgbaC& at(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }

  // Blends a colour over pixel (x, y) with the colour's alpha times coverage; outside: nothing.
  void blend(int x, int y, const RgbaC& colour, float coverage = 1.0f);
  // Text in the bitmap font, each font pixel a square of `scale` pixels, the
  // top left corner of the first letter at (x, y) (y counted from the top).
  void draw_text(const std::string& text, int x, int y, int scale, const RgbaC& colour);
  // Width in pixels of a text at a scale.
  static int text_width(const std::string& text, int scale);
  // The alpha channel blurred by a box of the radius, twice (a soft glow mask).
  std::vector<float> blurred_alpha(int radius) const;

  // Samples as 8-bit values, rows top row first: 3 (RGB) or 4 (RGBA) channels.
  std::vector<uint8_t> to_bytes(int channels) const;

 private:
  int m_width;
  int m_height;
  std::vector<RgbaC> m_pixels;
};

}  // namespace pictures
