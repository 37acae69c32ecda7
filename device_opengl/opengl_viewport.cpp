#include "device_opengl/opengl_viewport.h"

#include <GL/glew.h>

ReleasableObjectC* OpenGLViewportC::create() { return new OpenGLViewportC(); }

ClassIdC OpenGLViewportC::get_class_id() const { return CLASS_OPENGL_VIEWPORT; }

const char* OpenGLViewportC::get_name() const { return "OpenGL Viewport"; }

void OpenGLViewportC::scissor_to(const BBox2C& rect) {
  scissor_ = viewport_math::scissor_for(scales_, view_rect_, layout_rect_, rect, x_, y_);
  glScissor(scissor_.x, scissor_.y, scissor_.width, scissor_.height);
  glEnable(GL_SCISSOR_TEST);
}

void OpenGLViewportC::scissor_nothing() {
  scissor_ = viewport_math::ScissorC{x_, y_, 0, 0};
  glScissor(scissor_.x, scissor_.y, 0, 0);
  glEnable(GL_SCISSOR_TEST);
}

void OpenGLViewportC::set_perspective(const BBox2C& rect, float fov_degrees, float aspect, float near_plane,
                                      float far_plane) {
  viewport_math::BoundsC bounds;
  if (!viewport_math::perspective_bounds(scales_, view_rect_, rect, fov_degrees, aspect, pixel_aspect_, width_,
                                         height_, near_plane, far_plane, bounds)) {
    scissor_nothing();
    return;
  }
  bounds_ = bounds;
  projection_kind_ = PROJECTION_FRUSTUM;
  load_projection();
  scissor_to(rect);
}

void OpenGLViewportC::set_ortho(const BBox2C& rect, float left, float right, float top, float bottom,
                                float near_plane, float far_plane) {
  viewport_math::BoundsC bounds;
  if (!viewport_math::ortho_bounds(view_rect_, rect, left, right, top, bottom, near_plane, far_plane, bounds)) {
    scissor_nothing();
    return;
  }
  bounds_ = bounds;
  projection_kind_ = PROJECTION_ORTHO;
  load_projection();
  scissor_to(rect);
}

void OpenGLViewportC::set_pixel_ortho(const BBox2C& rect, float near_plane, float far_plane) {
  bounds_.near_plane = near_plane;
  bounds_.far_plane = far_plane;
  projection_kind_ = PROJECTION_PIXEL_ORTHO;
  load_projection();
  scissor_to(rect);
}

Vector2C OpenGLViewportC::window_to_layout(const Vector2C& p) {
  return viewport_math::window_to_layout(scales_, view_rect_, p);
}

Vector2C OpenGLViewportC::layout_to_window(const Vector2C& p) {
  return viewport_math::layout_to_window(scales_, view_rect_, p);
}

Vector2C OpenGLViewportC::window_delta_to_layout(const Vector2C& v) {
  return viewport_math::window_delta_to_layout(scales_, v);
}

Vector2C OpenGLViewportC::layout_delta_to_window(const Vector2C& v) {
  return viewport_math::layout_delta_to_window(scales_, v);
}

const BBox2C& OpenGLViewportC::get_view_rect() { return view_rect_; }

const BBox2C& OpenGLViewportC::get_layout_rect() { return layout_rect_; }

int OpenGLViewportC::get_width() { return width_; }

int OpenGLViewportC::get_height() { return height_; }

float OpenGLViewportC::get_pixel_aspect() { return pixel_aspect_; }

void OpenGLViewportC::set_pixel_aspect(float aspect) { pixel_aspect_ = aspect; }

void OpenGLViewportC::set_dimension(int x, int y, int width, int height) {
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
  scales_ = viewport_math::compute_scales(view_rect_, width_, height_);
}

void OpenGLViewportC::set_view_rect(const BBox2C& rect) {
  view_rect_ = rect;
  scales_ = viewport_math::compute_scales(view_rect_, width_, height_);
}

void OpenGLViewportC::set_layout_rect(const BBox2C& rect) { layout_rect_ = rect; }

void OpenGLViewportC::load_projection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (projection_kind_ == PROJECTION_FRUSTUM) {
    glFrustum(bounds_.left, bounds_.right, bounds_.bottom, bounds_.top, bounds_.near_plane, bounds_.far_plane);
  } else if (projection_kind_ == PROJECTION_ORTHO) {
    glOrtho(bounds_.left, bounds_.right, bounds_.bottom, bounds_.top, bounds_.near_plane, bounds_.far_plane);
  } else {
    glOrtho(0.0, width_, 0.0, height_, bounds_.near_plane, bounds_.far_plane);
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void OpenGLViewportC::apply() {
  load_projection();
  glScissor(scissor_.x, scissor_.y, scissor_.width, scissor_.height);
  glEnable(GL_SCISSOR_TEST);
}
