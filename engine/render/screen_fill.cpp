#include "engine/render/screen_fill.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/vector3.h"
#include "engine/render/effect_model.h"
#include "engine/render/gl_api.h"

namespace {

// A point in clip coordinates.
struct Homogeneous {
  double x, y, z, w;
};

// A convex polygon of at most four corners cut by six planes has at most ten;
// rounding may bend it, and past this many corners it is not told.
constexpr int kMostClipped = 16;

// A size or width as GL takes it: at least one pixel; one that is not a
// number may draw anything.
double AtLeastOnePixel(float value) {
  if (std::isnan(value)) return HUGE_VAL;
  return std::max(static_cast<double>(value), 1.0);
}

Homogeneous Project(const float* m, const Vector3& v) {
  const double x = v.x, y = v.y, z = v.z;
  return Homogeneous{m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                     m[2] * x + m[6] * y + m[10] * z + m[14], m[3] * x + m[7] * y + m[11] * z + m[15]};
}

bool Finite(const Homogeneous& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
}

// Signed distances to the view volume's planes (inside when not negative):
// the four sides, grown by a margin in normalised device units, the near
// plane and the far plane.
constexpr int kPlanes = 6;
double Distance(const Homogeneous& p, int plane, double margin_x, double margin_y) {
  switch (plane) {
    case 0:
      return p.w * (1.0 + margin_x) - p.x;
    case 1:
      return p.w * (1.0 + margin_x) + p.x;
    case 2:
      return p.w * (1.0 + margin_y) - p.y;
    case 3:
      return p.w * (1.0 + margin_y) + p.y;
    case 4:
      return p.w + p.z;
    default:
      return p.w - p.z;
  }
}

// Cuts the closed polygon (or, with closed false, the segment) in points,
// which has room for kMostClipped corners, to the view volume, plane by plane
// (Sutherland-Hodgman); returns the corners kept, or -1 past that room.
int Clip(Homogeneous* points, int count, bool closed, double margin_x, double margin_y) {
  Homogeneous kept[kMostClipped];
  for (int plane = 0; plane < kPlanes && count > 0; ++plane) {
    int n = 0;
    const int edges = closed ? count : count - 1;
    for (int i = 0; i < count; ++i) {
      if (n + 2 > kMostClipped) return -1;
      const Homogeneous& a = points[i];
      const double da = Distance(a, plane, margin_x, margin_y);
      if (da >= 0.0) kept[n++] = a;
      if (i >= edges) continue;
      const Homogeneous& b = points[(i + 1) % count];
      const double db = Distance(b, plane, margin_x, margin_y);
      if ((da >= 0.0) != (db >= 0.0)) {
        const double t = da / (da - db);
        kept[n++] =
            Homogeneous{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)};
      }
    }
    std::copy(kept, kept + n, points);
    count = n;
  }
  return count;
}

// Normalised device coordinate of a kept corner, within the grown volume.
double Ndc(double v, double w, double bound) {
  if (!(w > 0.0)) return 0.0;
  return std::min(std::max(v / w, -bound), bound);
}

// The part of the convex polygon inside the view volume, projected, as a
// share of the viewport; all of it when a corner cannot be told.
double ViewportShare(Homogeneous* points, int count) {
  for (int i = 0; i < count; ++i) {
    if (!Finite(points[i])) return 1.0;
  }
  const int n = Clip(points, count, true, 0.0, 0.0);
  if (n < 0) return 1.0;
  double twice = 0.0;
  for (int i = 0; i < n; ++i) {
    const Homogeneous& a = points[i];
    const Homogeneous& b = points[(i + 1) % n];
    twice += Ndc(a.x, a.w, 1.0) * Ndc(b.y, b.w, 1.0) - Ndc(b.x, b.w, 1.0) * Ndc(a.y, a.w, 1.0);
  }
  // The viewport is 2 x 2 in normalised device units.
  return std::min(0.125 * std::fabs(twice), 1.0);
}

}  // namespace

ScreenFill::ScreenFill(GlApi& gl) {
  float modelview[16] = {};
  float projection[16] = {};
  gl.GetFloatv(GL_MODELVIEW_MATRIX, modelview);
  gl.GetFloatv(GL_PROJECTION_MATRIX, projection);
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += projection[4 * k + row] * modelview[4 * column + k];
      m_clip[4 * column + row] = sum;
    }
  }
  int viewport[4] = {};
  gl.GetIntegerv(GL_VIEWPORT, viewport);
  m_width = std::max(viewport[2], 0);
  m_height = std::max(viewport[3], 0);
  // Room for a matrix, the largest answer of any query.
  float size[16] = {};
  gl.GetFloatv(GL_POINT_SIZE, size);
  m_point_size = AtLeastOnePixel(size[0]);
  float width[16] = {};
  gl.GetFloatv(GL_LINE_WIDTH, width);
  m_line_width = AtLeastOnePixel(width[0]);
}

double ScreenFill::PolygonPixels(const Vector3* corners, int count) const {
  Homogeneous points[kMostClipped];
  for (int i = 0; i < count; ++i) points[i] = Project(m_clip, corners[i]);
  return ViewportShare(points, count) * GetViewportPixels();
}

double ScreenFill::TrianglePixels(const Vector3& a, const Vector3& b, const Vector3& c) const {
  const Vector3 corners[3] = {a, b, c};
  return PolygonPixels(corners, 3);
}

double ScreenFill::QuadPixels(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) const {
  const Vector3 corners[4] = {a, b, c, d};
  return PolygonPixels(corners, 4);
}

double ScreenFill::QuadsPixels(const float* vertices, int count, int stride, int offset) const {
  double pixels = 0.0;
  Vector3 corners[4];
  for (int q = 0; q + 3 < count; q += 4) {
    for (int k = 0; k < 4; ++k) {
      const float* p = vertices + static_cast<std::ptrdiff_t>(q + k) * stride + offset;
      corners[k] = Vector3(p[0], p[1], p[2]);
    }
    pixels += PolygonPixels(corners, 4);
  }
  return pixels;
}

double ScreenFill::PointPixels(const Vector3& p) const {
  const double screen = GetViewportPixels();
  if (screen <= 0.0) return 0.0;
  const double pixels = std::min(m_point_size * m_point_size, screen);
  const Homogeneous centre = Project(m_clip, p);
  if (!Finite(centre)) return pixels;
  // A wide point whose centre lies within half its size of the view may draw.
  const double margin_x = m_point_size / m_width, margin_y = m_point_size / m_height;
  for (int plane = 0; plane < kPlanes; ++plane) {
    if (Distance(centre, plane, margin_x, margin_y) < 0.0) return 0.0;
  }
  return pixels;
}

double ScreenFill::LinePixels(const Vector3& a, const Vector3& b) const {
  const double screen = GetViewportPixels();
  if (screen <= 0.0) return 0.0;
  Homogeneous ends[kMostClipped] = {Project(m_clip, a), Project(m_clip, b)};
  if (!Finite(ends[0]) || !Finite(ends[1]) || !std::isfinite(m_line_width)) return screen;
  // Within half its width of the view a wide line may still draw.
  const double margin_x = m_line_width / m_width, margin_y = m_line_width / m_height;
  if (Clip(ends, 2, false, margin_x, margin_y) != 2) return 0.0;
  const double bound_x = 1.0 + margin_x, bound_y = 1.0 + margin_y;
  const double dx = (Ndc(ends[1].x, ends[1].w, bound_x) - Ndc(ends[0].x, ends[0].w, bound_x)) * 0.5 * m_width;
  const double dy = (Ndc(ends[1].y, ends[1].w, bound_y) - Ndc(ends[0].y, ends[0].w, bound_y)) * 0.5 * m_height;
  // Its length in view and a width beyond its ends, times its width.
  return std::min((std::sqrt(dx * dx + dy * dy) + m_line_width) * m_line_width, screen);
}

std::size_t ScreenFill::WorkOfDraw(double pixels) const {
  const double screen = GetViewportPixels();
  if (screen <= 0.0) return 0;
  const double work = pixels / screen * VIEWPORT_WORK;
  return work < 1e18 ? static_cast<std::size_t>(work) : static_cast<std::size_t>(1e18);
}

std::size_t ScreenFill::WorkOf(const TriMesh& mesh) const {
  return WorkOfDraw(static_cast<double>(PixelsOf(mesh)));
}

std::size_t ScreenFill::PixelsOf(const TriMesh& mesh) const {
  const double screen = GetViewportPixels();
  const int count = EffectModel::IndexCount(mesh);
  if (screen <= 0.0 || count <= 0) return 0;
  const int32_t* indices = mesh.GetIndices()->GetElements();
  const Vector3* vertices = mesh.GetVertices()->GetElements();
  const bool strip = mesh.GetPrimitiveType() == TriMesh::PT_TRIANGLE_STRIP;
  const int triangles = strip ? count - 2 : count / 3;
  double share = 0.0;
  for (int t = 0; t < triangles; ++t) {
    const int first = strip ? t : 3 * t;
    Homogeneous p[kMostClipped] = {Project(m_clip, vertices[indices[first]]),
                                   Project(m_clip, vertices[indices[first + 1]]),
                                   Project(m_clip, vertices[indices[first + 2]])};
    // Wholly beyond one plane of the view volume: nothing is drawn.
    bool outside = false;
    for (int plane = 0; plane < kPlanes && !outside; ++plane) {
      outside = Distance(p[0], plane, 0.0, 0.0) < 0.0 && Distance(p[1], plane, 0.0, 0.0) < 0.0 &&
                Distance(p[2], plane, 0.0, 0.0) < 0.0;
    }
    if (!outside) share += ViewportShare(p, 3);
  }
  const double pixels = share * screen;
  return pixels < 1e18 ? static_cast<std::size_t>(pixels) : static_cast<std::size_t>(1e18);
}
