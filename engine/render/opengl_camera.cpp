/*
 * Turns a camera's frustum and normalised viewport into GL state, running the base Camera step
 * before the GL calls. GetPixelViewport alone decides whether a viewport is usable, for loading as
 * well as for ApplyViewport. The two scales hold the target size in pixels; they follow the base
 * data in the stream, in the same order for Load and Save.
 */
#include "engine/render/opengl_camera.h"

#include <GL/glew.h>

#include "core/device/gl_projection_limits.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/render/gl_api.h"
#include "engine/render/render_registry.h"

const TypeRecord OpenGLCamera::TYPE("QsgOpenGLCamera", &Camera::TYPE);

OpenGLCamera::OpenGLCamera(float scale_x, float scale_y) : viewport_scale_x(scale_x), viewport_scale_y(scale_y) {
  ApplyFrustum();
  ApplyViewport();
  ApplyFrame();
}

int OpenGLCamera::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &OpenGLCamera::CreateFromStream, nullptr);
}

Object* OpenGLCamera::CreateFromStream(Stream& stream) {
  return stream.LoadNew<OpenGLCamera>();
}

void OpenGLCamera::Load(Stream& stream, StreamLink& link) {
  Camera::Load(stream, link);
  stream.Read(viewport_scale_x);
  stream.Read(viewport_scale_y);
  int rect[4];
  // The test multiplies the viewport by the scales, so it has to wait until both have been read.
  if (!GetPixelViewport(rect)) {
    ResetViewport();
    viewport_scale_x = 0.0f;
    viewport_scale_y = 0.0f;
  }
}

void OpenGLCamera::Save(Stream& stream) const {
  Camera::Save(stream);
  stream.Write(viewport_scale_x);
  stream.Write(viewport_scale_y);
}

StringTree* OpenGLCamera::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(Camera::BuildStringTree(true));
  return tree;
}

int OpenGLCamera::GetMemorySize() const {
  return Camera::GetMemorySize() + STREAM_SIZE;
}

void OpenGLCamera::ApplyResize(int width, int height) {
  viewport_scale_x = static_cast<float>(width);
  viewport_scale_y = static_cast<float>(height);
  ApplyViewport();
}

void OpenGLCamera::ApplyFrustum() {
  Camera::ApplyFrustum();
  GlApi& gl = RenderRegistry::Gl();
  // The projection stack stays selected on return; code that goes on to change another matrix must
  // select its mode first.
  gl.MatrixMode(GL_PROJECTION);
  // Frustum multiplies the current matrix, so without this reset each call would pile onto the
  // last projection.
  gl.LoadIdentity();
  // GL refuses a frustum it cannot project and leaves its error pending; the identity stays loaded instead.
  if (gl_frustum_loadable(m_frustum_left, m_frustum_right, m_frustum_bottom, m_frustum_top, near_distance,
                          far_distance)) {
    gl.Frustum(m_frustum_left, m_frustum_right, m_frustum_bottom, m_frustum_top, near_distance, far_distance);
  }
}

bool OpenGLCamera::GetPixelViewport(int rect[4]) const {
  // A scale of 800 with left 0.25 and right 0.75 gives x 200 and width 400.
  const float values[4] = {viewport_scale_x * m_viewport_left, viewport_scale_y * m_viewport_bottom,
                           viewport_scale_x * (m_viewport_right - m_viewport_left),
                           viewport_scale_y * (m_viewport_top - m_viewport_bottom)};
  // 2^31, exact in a float; NaN fails every comparison.
  constexpr float kIntRange = 2147483648.0f;
  for (const float v : values) {
    // The upper bound is exclusive because 2^31 does not fit an int while -2^31 does; converting a
    // float outside the range is undefined.
    if (!(v >= -kIntRange && v < kIntRange)) return false;
  }
  // Truncation turns -0.5 into 0, which GL accepts, so a size is refused only from -1 downwards.
  if (values[2] <= -1.0f || values[3] <= -1.0f) return false;
  for (int i = 0; i < 4; ++i) rect[i] = static_cast<int>(values[i]);
  return true;
}

void OpenGLCamera::ApplyViewport() {
  Camera::ApplyViewport();
  int rect[4];
  // GL refuses a negative size and leaves its error pending; its viewport stays as it was instead.
  if (GetPixelViewport(rect)) RenderRegistry::Gl().Viewport(rect[0], rect[1], rect[2], rect[3]);
}
