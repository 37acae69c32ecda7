#pragma once

// The engine's colour: three floats r, g, b.
class ColorRGB {
 public:
  ColorRGB() = default;
  constexpr ColorRGB(float r_value, float g_value, float b_value) : r(r_value), g(g_value), b(b_value) {}

  bool operator==(const ColorRGB& other) const { return r == other.r && g == other.g && b == other.b; }
  bool operator!=(const ColorRGB& other) const { return !(*this == other); }

  float r;
  float g;
  float b;
};
