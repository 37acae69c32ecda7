#pragma once

// Quads from a buffer of GL_T2F_N3F_V3F vertices (texture s, t; normal;
// position), as the billboard and spike effects build them. The frame pays
// for the pixels they may cover before they are drawn.
class QuadBuffer {
 public:
  static constexpr int FLOATS_PER_VERTEX = 8;
  static constexpr int POSITION_OFFSET = 5;

  // Draws the first count vertices as quads; false, drawing nothing, when
  // the frame has no room for their fill.
  static bool Draw(const float* vertices, int count);
};
