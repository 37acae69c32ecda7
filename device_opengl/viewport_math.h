#pragma once
// The arithmetic of the OpenGL viewport and of the device's letterboxing, free of GL calls.

#include "core/values/bbox2.h"
#include "core/values/vector2.h"

namespace viewport_math {

// Layout units per pixel and pixels per layout unit; all 0 for a surface of at most one pixel in
// either direction or a view rectangle without width or height.
struct ScalesC {
  double units_per_pixel_x = 0.0;
  double units_per_pixel_y = 0.0;
  double pixels_per_unit_x = 0.0;
  double pixels_per_unit_y = 0.0;
};

ScalesC compute_scales(const BBox2C& view, int width, int height);

Vector2C window_to_layout(const ScalesC& scales, const BBox2C& view, const Vector2C& pixel_point);
Vector2C layout_to_window(const ScalesC& scales, const BBox2C& view, const Vector2C& layout_point);
Vector2C window_delta_to_layout(const ScalesC& scales, const Vector2C& pixel_vector);
Vector2C layout_delta_to_window(const ScalesC& scales, const Vector2C& layout_vector);

struct ScissorC {
  int x = 0;
  int y = 0;
  int width = 1;
  int height = 1;
};

// The pixel rectangle that clips drawing to `rect` trimmed to the layout rectangle; (x, y) is the
// surface's pixel position.
ScissorC scissor_for(const ScalesC& scales, const BBox2C& view, const BBox2C& layout, const BBox2C& rect, int x, int y);

struct BoundsC {
  double left = -1.0;
  double right = 1.0;
  double bottom = -1.0;
  double top = 1.0;
  double near_plane = -1.0;
  double far_plane = 1.0;
};

// Frustum bounds that span the field of view over the rectangle's pixel width and put the axis
// through its centre. False, with `bounds` untouched, when the surface or the rectangle has no
// extent in pixels (nothing would be visible), the result is not finite, or GL could not load it
// (a frustum without width or height, near or far not positive, near equal to far).
bool perspective_bounds(const ScalesC& scales, const BBox2C& view, const BBox2C& rect, float fov_degrees, float aspect,
                        float pixel_aspect, int width, int height, float near_plane, float far_plane, BoundsC& bounds);

// Orthographic bounds whose values at the rectangle's edges are the given ones, extended linearly
// over the whole view rectangle. False, with `bounds` untouched, for a rectangle without width or
// height, a result that is not finite, or one GL could not load (no width or height, near equal to far).
bool ortho_bounds(const BBox2C& view, const BBox2C& rect, float left, float right, float top, float bottom,
                  float near_plane, float far_plane, BoundsC& bounds);

// The view rectangle that shows the layout rectangle whole and centred on a surface of
// width x height pixels, with bars above and below or left and right. False when the surface or
// the layout has no extent (the view rectangle is then left as it is).
bool letterbox_view_rect(const BBox2C& layout, int width, int height, BBox2C& view);

}  // namespace viewport_math
