/*
 * Turns a rectangle in layout units into a GL projection and a scissor box, and converts points
 * between window and layout units. Size and view rectangle feed the scales, which the conversions,
 * the perspective bounds and the scissor box read, so they must be set before a projection is
 * chosen. The chosen projection and scissor are kept in fields, from which apply() can issue them
 * again after other drawing has changed the GL state.
 */
#include "device_opengl/opengl_viewport.h"

#include <GL/glew.h>

ReleasableObjectC* OpenGLViewportC::create() {
  return new OpenGLViewportC();
}

ClassIdC OpenGLViewportC::get_class_id() const {
  return CLASS_OPENGL_VIEWPORT;
}

const char* OpenGLViewportC::get_name() const {
  return "OpenGL Viewport";
}

void OpenGLViewportC::scissor_to(const BBox2C& rect) {
  m_scissor = viewport_math::scissor_for(m_scales, m_view_rect, m_layout_rect, rect, x_, y_);
  glScissor(m_scissor.x, m_scissor.y, m_scissor.width, m_scissor.height);
  glEnable(GL_SCISSOR_TEST);
}

// An enabled scissor test with an empty box rejects every fragment, and limits glClear too, so a
// view without a usable projection leaves the picture unchanged.
void OpenGLViewportC::scissor_nothing() {
  m_scissor = viewport_math::ScissorC{x_, y_, 0, 0};
  glScissor(m_scissor.x, m_scissor.y, 0, 0);
  glEnable(GL_SCISSOR_TEST);
}

void OpenGLViewportC::set_perspective(const BBox2C& rect, float fov_degrees, float aspect, float near_plane,
                                      float far_plane) {
  viewport_math::BoundsC bounds;
  // The result goes to a local first: on failure the previous bounds and projection kind survive,
  // and just the scissor box changes.
  if (!viewport_math::perspective_bounds(m_scales, m_view_rect, rect, fov_degrees, aspect, m_pixel_aspect, m_width,
                                         m_height, near_plane, far_plane, bounds)) {
    scissor_nothing();
    return;
  }
  m_bounds = bounds;
  m_projection_kind = PROJECTION_FRUSTUM;
  load_projection();
  scissor_to(rect);
}

void OpenGLViewportC::set_ortho(const BBox2C& rect, float left, float right, float top, float bottom, float near_plane,
                                float far_plane) {
  viewport_math::BoundsC bounds;
  if (!viewport_math::ortho_bounds(m_view_rect, rect, left, right, top, bottom, near_plane, far_plane, bounds)) {
    scissor_nothing();
    return;
  }
  m_bounds = bounds;
  m_projection_kind = PROJECTION_ORTHO;
  load_projection();
  scissor_to(rect);
}

// Stores the depth range alone; the sides come from the window size when the projection is loaded.
// At 640 by 480 that is 0 to 640 and 0 to 480, one unit per pixel, with y upwards.
void OpenGLViewportC::set_pixel_ortho(const BBox2C& rect, float near_plane, float far_plane) {
  m_bounds.near_plane = near_plane;
  m_bounds.far_plane = far_plane;
  m_projection_kind = PROJECTION_PIXEL_ORTHO;
  load_projection();
  scissor_to(rect);
}

Vector2C OpenGLViewportC::window_to_layout(const Vector2C& p) {
  return viewport_math::window_to_layout(m_scales, m_view_rect, p);
}

Vector2C OpenGLViewportC::layout_to_window(const Vector2C& p) {
  return viewport_math::layout_to_window(m_scales, m_view_rect, p);
}

Vector2C OpenGLViewportC::window_delta_to_layout(const Vector2C& v) {
  return viewport_math::window_delta_to_layout(m_scales, v);
}

Vector2C OpenGLViewportC::layout_delta_to_window(const Vector2C& v) {
  return viewport_math::layout_delta_to_window(m_scales, v);
}

const BBox2C& OpenGLViewportC::get_view_rect() {
  return m_view_rect;
}

const BBox2C& OpenGLViewportC::get_layout_rect() {
  return m_layout_rect;
}

int OpenGLViewportC::get_width() {
  return m_width;
}

int OpenGLViewportC::get_height() {
  return m_height;
}

float OpenGLViewportC::get_pixel_aspect() {
  return m_pixel_aspect;
}

// Takes effect at the next set_perspective; bounds already computed keep the old aspect.
void OpenGLViewportC::set_pixel_aspect(float aspect) {
  m_pixel_aspect = aspect;
}

// Records the size and renews the scales without any GL call. Stored frustum or ortho bounds and
// the scissor box are not recomputed, so the projection has to be set again to fit the new size.
void OpenGLViewportC::set_dimension(int x, int y, int width, int height) {
  x_ = x;
  y_ = y;
  m_width = width;
  m_height = height;
  m_scales = viewport_math::compute_scales(m_view_rect, m_width, m_height);
}

void OpenGLViewportC::set_view_rect(const BBox2C& rect) {
  m_view_rect = rect;
  m_scales = viewport_math::compute_scales(m_view_rect, m_width, m_height);
}

// The scales depend on the view rectangle and size, not on this one, so they stay valid.
void OpenGLViewportC::set_layout_rect(const BBox2C& rect) {
  m_layout_rect = rect;
}

void OpenGLViewportC::load_projection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (m_projection_kind == PROJECTION_FRUSTUM) {
    glFrustum(m_bounds.left, m_bounds.right, m_bounds.bottom, m_bounds.top, m_bounds.near_plane, m_bounds.far_plane);
  } else if (m_projection_kind == PROJECTION_ORTHO) {
    glOrtho(m_bounds.left, m_bounds.right, m_bounds.bottom, m_bounds.top, m_bounds.near_plane, m_bounds.far_plane);
  } else {
    glOrtho(0.0, m_width, 0.0, m_height, m_bounds.near_plane, m_bounds.far_plane);
  }
  // Leaves an identity modelview as the current matrix, so a camera transform must be loaded after
  // the projection, not before.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Needed after GUI drawing, for example, since begin_gui_draw replaces the projection and turns
// the scissor test off.
void OpenGLViewportC::apply() {
  load_projection();
  glScissor(m_scissor.x, m_scissor.y, m_scissor.width, m_scissor.height);
  glEnable(GL_SCISSOR_TEST);
}
