#pragma once
// One drawn pass of the Extended Image effect.

#include "core/values/color.h"
#include "core/values/vector2.h"

struct ImageQuadC {
  // 0..3 the picture's corners, 4..7 the outer corners of its border (equal
  // to 0..3 when the border is off), in corner order BL, BR, UR, UL.
  Vector2C points[8];
  // The pass colour.
  ColorC colour{0.0f, 0.0f, 0.0f, 1.0f};
};
