#pragma once

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/vector2.h"
#include "engine/foundation/vector3.h"

// A triangle handed to a BSP tree build, with optional per-vertex attributes.
struct BspTriangle {
  Vector3 positions[3];
  bool has_normals = false;
  Vector3 normals[3];
  bool has_colors = false;
  ColorRGB colors[3];
  bool has_texture_coordinates = false;
  Vector2 texture_coordinates[3];
};
