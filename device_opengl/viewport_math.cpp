/*
 * Converts between layout coordinates and surface pixels, and works out scissor rectangles,
 * projection bounds and letterboxed views from plain values, keeping no state. The scales from
 * compute_scales have to come first: the four conversions use them, and scissor_for and
 * perspective_bounds are built on those conversions. ortho_bounds and letterbox_view_rect need
 * only rectangles and sizes. The functions that return bool write their output just before
 * returning true, so a caller keeps its earlier value on failure.
 */
#include "device_opengl/viewport_math.h"

#include <cmath>

#include "core/device/gl_projection_limits.h"
#include "core/params/float_to_int.h"

namespace viewport_math {

namespace {

bool finite(double value) {
  return std::isfinite(value);
}

// The check sees the values as floats, so two edges that differ as doubles but round to the same
// float are passed on as equal.
bool loadable_box(const BoundsC& b) {
  return gl_ortho_loadable(static_cast<float>(b.left), static_cast<float>(b.right), static_cast<float>(b.bottom),
                           static_cast<float>(b.top), static_cast<float>(b.near_plane),
                           static_cast<float>(b.far_plane));
}

bool loadable_frustum(const BoundsC& b) {
  return gl_frustum_loadable(static_cast<float>(b.left), static_cast<float>(b.right), static_cast<float>(b.bottom),
                             static_cast<float>(b.top), static_cast<float>(b.near_plane),
                             static_cast<float>(b.far_plane));
}

}  // namespace

ScalesC compute_scales(const BBox2C& view, int width, int height) {
  const double vw = std::fabs(static_cast<double>(view.max.x) - view.min.x);
  const double vh = std::fabs(static_cast<double>(view.max.y) - view.min.y);
  ScalesC scales;
  // When this fails the scales stay 0 instead of dividing by zero. window_to_layout then returns
  // view.min for every finite pixel, and layout_to_window returns (0, 0) for finite input.
  if (width > 1 && height > 1 && vw != 0.0 && vh != 0.0 && finite(vw) && finite(vh)) {
    scales.pixels_per_unit_x = width / vw;
    scales.pixels_per_unit_y = height / vh;
    scales.units_per_pixel_x = vw / width;
    scales.units_per_pixel_y = vh / height;
  }
  return scales;
}

// Pixel 0 lands on view.min. With view.min.x at -100 and 0.5 units per pixel, pixel 300 becomes
// 0.5 * 300 - 100 = 50.
Vector2C window_to_layout(const ScalesC& scales, const BBox2C& view, const Vector2C& p) {
  return Vector2C(static_cast<float>(scales.units_per_pixel_x * p.x + view.min.x),
                  static_cast<float>(scales.units_per_pixel_y * p.y + view.min.y));
}

// The inverse of window_to_layout: layout 50 gives (50 + 100) * 2 = 300. The subtraction is done
// in double so that large coordinates keep their small differences.
Vector2C layout_to_window(const ScalesC& scales, const BBox2C& view, const Vector2C& p) {
  return Vector2C(static_cast<float>((static_cast<double>(p.x) - view.min.x) * scales.pixels_per_unit_x),
                  static_cast<float>((static_cast<double>(p.y) - view.min.y) * scales.pixels_per_unit_y));
}

// A delta has no position, so view.min is left out here and in layout_delta_to_window.
Vector2C window_delta_to_layout(const ScalesC& scales, const Vector2C& v) {
  return Vector2C(static_cast<float>(scales.units_per_pixel_x * v.x),
                  static_cast<float>(scales.units_per_pixel_y * v.y));
}

Vector2C layout_delta_to_window(const ScalesC& scales, const Vector2C& v) {
  return Vector2C(static_cast<float>(scales.pixels_per_unit_x * v.x),
                  static_cast<float>(scales.pixels_per_unit_y * v.y));
}

ScissorC scissor_for(const ScalesC& scales, const BBox2C& view, const BBox2C& layout, const BBox2C& rect, int x,
                     int y) {
  const BBox2C r = rect.trim(layout);
  const Vector2C p = layout_to_window(scales, view, r.min);
  const Vector2C s = layout_delta_to_window(scales, r.max - r.min);
  ScissorC scissor;
  // The surface offset is added as a double, because adding two ints near the limit could overflow
  // before the outer saturation takes effect.
  scissor.x = saturate_to_int(static_cast<double>(saturate_to_int(static_cast<double>(p.x) + 0.5)) + x);
  scissor.y = saturate_to_int(static_cast<double>(saturate_to_int(static_cast<double>(p.y) + 0.5)) + y);
  scissor.width = saturate_to_int(static_cast<double>(s.x) + 0.5);
  scissor.height = saturate_to_int(static_cast<double>(s.y) + 0.5);
  return scissor;
}

// m is half the near plane's width for the whole surface: the half width for the field of view,
// enlarged by surface width over rectangle width. On a surface 801 pixels wide, a 400 pixel
// rectangle centred at pixel 200, with near 1 and 90 degrees, gives m = 800 / 400 = 2 and u = 2 *
// (1 - 400 / 800) = 1. Left is then -1 and right 3, so the axis at 0 sits a quarter of the way
// across, at pixel 200.
bool perspective_bounds(const ScalesC& scales, const BBox2C& view, const BBox2C& rect, float fov_degrees, float aspect,
                        float pixel_aspect, int width, int height, float near_plane, float far_plane, BoundsC& bounds) {
  // w1 and h1 are divisors below and would be 0 for a size of 1.
  if (width <= 1 || height <= 1) return false;
  const Vector2C centre((rect.min.x + rect.max.x) / 2.0F, (rect.min.y + rect.max.y) / 2.0F);
  const Vector2C c = layout_to_window(scales, view, centre);
  const Vector2C s = layout_delta_to_window(scales, rect.max - rect.min);
  // s.x is also 0 when the scales are all 0, so a view without extent ends here too.
  if (s.x == 0.0F) return false;
  const double w1 = width - 1.0;
  const double h1 = height - 1.0;
  const double m = near_plane * std::tan(fov_degrees * 0.5 * 0.01745329252) * w1 / s.x;
  const double l = static_cast<double>(aspect) * pixel_aspect * height / width;
  const double u = m * (1.0 - 2.0 * c.x / w1);
  const double t = m * l * (1.0 - 2.0 * c.y / h1);
  BoundsC result;
  result.left = u - m;
  result.right = u + m;
  result.bottom = t - m * l;
  result.top = t + m * l;
  result.near_plane = near_plane;
  result.far_plane = far_plane;
  if (!loadable_frustum(result)) return false;
  bounds = result;
  return true;
}

// sx and sy are projection units per layout unit. For a rectangle from 100 to 300 with left 0 and
// right 100, sx is 0.5; a view from 0 to 400 then gets left 0 - 100 * 0.5 = -50 and right 100 +
// 100 * 0.5 = 150.
bool ortho_bounds(const BBox2C& view, const BBox2C& rect, float left, float right, float top, float bottom,
                  float near_plane, float far_plane, BoundsC& bounds) {
  const double rw = std::fabs(static_cast<double>(rect.max.x) - rect.min.x);
  const double rh = std::fabs(static_cast<double>(rect.max.y) - rect.min.y);
  if (rw == 0.0 || rh == 0.0) return false;
  const double sx = (static_cast<double>(right) - left) / rw;
  const double sy = (static_cast<double>(top) - bottom) / rh;
  BoundsC result;
  result.left = left + (static_cast<double>(view.min.x) - rect.min.x) * sx;
  result.right = right + (static_cast<double>(view.max.x) - rect.max.x) * sx;
  result.bottom = bottom + (static_cast<double>(view.min.y) - rect.min.y) * sy;
  result.top = top + (static_cast<double>(view.max.y) - rect.max.y) * sy;
  result.near_plane = near_plane;
  result.far_plane = far_plane;
  if (!loadable_box(result)) return false;
  bounds = result;
  return true;
}

bool letterbox_view_rect(const BBox2C& layout, int width, int height, BBox2C& view) {
  const double lw = std::fabs(static_cast<double>(layout.max.x) - layout.min.x);
  const double lh = std::fabs(static_cast<double>(layout.max.y) - layout.min.y);
  if (width <= 0 || height <= 0 || lw == 0.0 || lh == 0.0 || !finite(lw) || !finite(lh)) return false;
  double vw = 0.0;
  double vh = 0.0;
  // The direction with fewer pixels per unit limits the size, and the view grows in the other one.
  // A 1024 x 768 layout on 1920 x 1080 has ratios 1.875 and 1.406, so the height is kept and the
  // width becomes 768 * 1920 / 1080 = 1365.3. ox is then 170.7, the width of each side bar in
  // layout units.
  if (width / lw < height / lh) {
    vw = lw;
    vh = lw * height / width;
  } else {
    vh = lh;
    vw = lh * width / height;
  }
  const double ox = (vw - lw) / 2.0;
  const double oy = (vh - lh) / 2.0;
  view = BBox2C(Vector2C(static_cast<float>(-ox), static_cast<float>(-oy)),
                Vector2C(static_cast<float>(vw - ox), static_cast<float>(vh - oy)));
  return true;
}

}  // namespace viewport_math
