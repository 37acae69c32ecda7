#pragma once
// What glOrtho and glFrustum accept, taken at the single precision GL keeps:
// finite bounds with width, height and depth; a frustum also needs both planes
// in front of the eye. GL refuses anything else and leaves an error pending.

#include <cmath>
#include <initializer_list>

inline bool gl_ortho_loadable(float left, float right, float bottom, float top, float near_plane, float far_plane) {
  for (const float v : {left, right, bottom, top, near_plane, far_plane}) {
    if (!std::isfinite(v)) return false;
  }
  return left != right && bottom != top && near_plane != far_plane;
}

inline bool gl_frustum_loadable(float left, float right, float bottom, float top, float near_plane, float far_plane) {
  return gl_ortho_loadable(left, right, bottom, top, near_plane, far_plane) && near_plane > 0.0F && far_plane > 0.0F;
}
