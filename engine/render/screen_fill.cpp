#include "engine/render/screen_fill.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"
#include "engine/render/gl_api.h"

namespace {

struct ClipPoint {
  double x, y, w;
};

// Points nearer the eye than this are cut off, as the near plane cuts them.
constexpr double kNearestW = 1e-6;

// Area in viewport units (the viewport is 2 x 2) of the triangle's part in
// front of the eye; infinite when it cannot be told.
double ProjectedArea(const std::array<ClipPoint, 3>& triangle) {
  ClipPoint kept[4];
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    const ClipPoint& a = triangle[static_cast<std::size_t>(i)];
    const ClipPoint& b = triangle[static_cast<std::size_t>((i + 1) % 3)];
    if (a.w >= kNearestW) kept[n++] = a;
    if ((a.w >= kNearestW) != (b.w >= kNearestW)) {
      const double t = (kNearestW - a.w) / (b.w - a.w);
      kept[n++] = ClipPoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), kNearestW};
    }
  }
  double twice = 0.0;
  for (int i = 0; i < n; ++i) {
    const ClipPoint& a = kept[i];
    const ClipPoint& b = kept[(i + 1) % n];
    twice += a.x / a.w * (b.y / b.w) - b.x / b.w * (a.y / a.w);
  }
  const double area = 0.5 * std::fabs(twice);
  return std::isfinite(area) ? area : HUGE_VAL;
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
}

std::size_t ScreenFill::WorkOf(const TriMesh& mesh) const {
  const double screen = m_width * m_height;
  if (screen <= 0.0) return 0;
  return static_cast<std::size_t>(static_cast<double>(PixelsOf(mesh)) / screen * VIEWPORT_WORK);
}

std::size_t ScreenFill::PixelsOf(const TriMesh& mesh) const {
  const double screen = m_width * m_height;
  const int count = EffectModel::IndexCount(mesh);
  if (screen <= 0.0 || count <= 0) return 0;
  // Normalised device coordinates to pixels.
  const double scale = 0.25 * screen;
  const int32_t* indices = mesh.GetIndices()->GetElements();
  const Vector3* vertices = mesh.GetVertices()->GetElements();
  const auto project = [this, vertices](int32_t index) {
    const Vector3& v = vertices[index];
    const float* m = m_clip;
    return ClipPoint{m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                     m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15]};
  };
  const bool strip = mesh.GetPrimitiveType() == TriMesh::PT_TRIANGLE_STRIP;
  const int triangles = strip ? count - 2 : count / 3;
  double pixels = 0.0;
  for (int t = 0; t < triangles; ++t) {
    const int first = strip ? t : 3 * t;
    const std::array<ClipPoint, 3> p = {project(indices[first]), project(indices[first + 1]),
                                        project(indices[first + 2])};
    // Wholly beyond one side of the view volume: nothing is drawn.
    const auto outside = [&p](auto beyond) { return beyond(p[0]) && beyond(p[1]) && beyond(p[2]); };
    if (outside([](const ClipPoint& c) { return c.x > c.w; }) ||
        outside([](const ClipPoint& c) { return c.x < -c.w; }) ||
        outside([](const ClipPoint& c) { return c.y > c.w; }) ||
        outside([](const ClipPoint& c) { return c.y < -c.w; }) ||
        outside([](const ClipPoint& c) { return c.w <= 0.0; })) {
      continue;
    }
    pixels += std::min(scale * ProjectedArea(p), screen);
  }
  return pixels < 1e18 ? static_cast<std::size_t>(pixels) : static_cast<std::size_t>(1e18);
}
