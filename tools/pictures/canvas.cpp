/*
 * Draws on a surface of float pixels whose colours are straight, not multiplied by their alpha.
 * Text drawing turns font bits into squares and sends every pixel through the blend, which does
 * the clipping, so letters may hang over an edge. The blur and the byte conversion read the pixels
 * without changing them, so they belong after the drawing.
 */
#include "tools/pictures/canvas.h"

#include <algorithm>
#include <cmath>

#include "tools/pictures/bitmap_font.h"

namespace pictures {

// Sides below 1 become 1, so there is at least one pixel and the edge clamps of the blur have a
// valid range.
CanvasC::CanvasC(int width, int height, RgbaC fill)
    : m_width(std::max(width, 1)),
      m_height(std::max(height, 1)),
      m_pixels(static_cast<size_t>(m_width) * m_height, fill) {}

void CanvasC::blend(int x, int y, const RgbaC& c, float coverage) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  RgbaC& d = at(x, y);
  const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
  // Half-covering white over opaque black gives out_a = 1 and gray 0.5; over a clear pixel out_a
  // is 0.5 and the division restores full white.
  const float out_a = a + d.a * (1.0f - a);
  if (out_a <= 0.0f) {
    d = RgbaC{0, 0, 0, 0};
    return;
  }
  d.r = (c.r * a + d.r * d.a * (1.0f - a)) / out_a;
  d.g = (c.g * a + d.g * d.a * (1.0f - a)) / out_a;
  d.b = (c.b * a + d.b * d.a * (1.0f - a)) / out_a;
  d.a = out_a;
}

int CanvasC::text_width(const std::string& text, int scale) {
  if (text.empty()) return 0;
  // No gap follows the last letter: two letters at scale 2 take 2 * 6 * 2 - 2 = 22 pixels.
  return static_cast<int>(text.size()) * (kGlyphWidth + 1) * scale - scale;
}

void CanvasC::draw_text(const std::string& text, int x, int y, int scale, const RgbaC& colour) {
  int pen = x;
  for (char c : text) {
    const uint8_t* rows = glyph_rows(c);
    if (rows != nullptr) {
      for (int gy = 0; gy < kGlyphHeight; ++gy)
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
          if (((rows[gy] >> (kGlyphWidth - 1 - gx)) & 1) == 0) continue;
          for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx) blend(pen + gx * scale + sx, y + gy * scale + sy, colour);
        }
    }
    // A character without a glyph still advances the pen, in step with text_width.
    pen += (kGlyphWidth + 1) * scale;
  }
}

std::vector<float> CanvasC::blurred_alpha(int radius) const {
  std::vector<float> a(m_pixels.size());
  for (size_t i = 0; i < a.size(); ++i) a[i] = m_pixels[i].a;
  std::vector<float> tmp(a.size());
  const int r = std::max(radius, 1);
  const float inv = 1.0f / static_cast<float>(2 * r + 1);
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x) {
        float sum = 0.0f;
        // Beyond the border the edge pixel repeats, so an evenly filled surface keeps its alpha.
        for (int k = -r; k <= r; ++k) sum += a[static_cast<size_t>(y) * m_width + std::clamp(x + k, 0, m_width - 1)];
        tmp[static_cast<size_t>(y) * m_width + x] = sum * inv;
      }
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x) {
        float sum = 0.0f;
        for (int k = -r; k <= r; ++k) sum += tmp[static_cast<size_t>(std::clamp(y + k, 0, m_height - 1)) * m_width + x];
        a[static_cast<size_t>(y) * m_width + x] = sum * inv;
      }
  }
  return a;
}

std::vector<uint8_t> CanvasC::to_bytes(int channels) const {
  std::vector<uint8_t> out;
  out.reserve(m_pixels.size() * static_cast<size_t>(channels));
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (const RgbaC& p : m_pixels) {
    out.push_back(byte(p.r));
    out.push_back(byte(p.g));
    out.push_back(byte(p.b));
    if (channels == 4) out.push_back(byte(p.a));
  }
  return out;
}

}  // namespace pictures
