#pragma once
// RGBA colour of four floats, always built from all four. In files it is
// these 16 bytes, r first.

class ColorC {
 public:
  ColorC(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

  bool operator==(const ColorC& other) const { return r == other.r && g == other.g && b == other.b && a == other.a; }
  bool operator!=(const ColorC& other) const { return !(*this == other); }

  float r;
  float g;
  float b;
  float a;
};
