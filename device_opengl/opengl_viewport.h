#pragma once
// The OpenGL viewport: maps layout coordinates onto a drawing surface's pixels and sets GL
// projections with a scissor rectangle for effects. Owned by a device or a graphics buffer.

#include "core/device/viewport_interface.h"
#include "device_opengl/viewport_math.h"

class OpenGLViewportC : public ViewportInterfaceC {
 public:
  enum ProjectionKind { PROJECTION_ORTHO = 0, PROJECTION_FRUSTUM = 1, PROJECTION_PIXEL_ORTHO = 2 };

  OpenGLViewportC() = default;

  ReleasableObjectC* create() override;
  ClassIdC get_class_id() const override;
  const char* get_name() const override;

  void set_perspective(const BBox2C& rect, float fov_degrees, float aspect, float near_plane, float far_plane) override;
  void set_ortho(const BBox2C& rect, float left, float right, float top, float bottom, float near_plane,
                 float far_plane) override;
  void set_pixel_ortho(const BBox2C& rect, float near_plane, float far_plane) override;
  Vector2C window_to_layout(const Vector2C& pixel_point) override;
  Vector2C layout_to_window(const Vector2C& layout_point) override;
  Vector2C window_delta_to_layout(const Vector2C& pixel_vector) override;
  Vector2C layout_delta_to_window(const Vector2C& layout_vector) override;
  const BBox2C& get_view_rect() override;
  const BBox2C& get_layout_rect() override;
  int get_width() override;
  int get_height() override;
  float get_pixel_aspect() override;
  void set_pixel_aspect(float aspect) override;
  void set_dimension(int x, int y, int width, int height) override;
  void set_view_rect(const BBox2C& rect) override;
  void set_layout_rect(const BBox2C& rect) override;
  void apply() override;

  // What the last projection call stored.
  int get_projection_kind() const { return m_projection_kind; }
  const viewport_math::BoundsC& get_bounds() const { return m_bounds; }
  const viewport_math::ScissorC& get_scissor() const { return m_scissor; }
  const viewport_math::ScalesC& get_scales() const { return m_scales; }

 protected:
  ~OpenGLViewportC() override = default;

 private:
  // Loads the stored projection (by kind) with an identity modelview; modelview is left current.
  void load_projection();
  // Stores and issues the scissor rectangle for `rect`.
  void scissor_to(const BBox2C& rect);
  // Nothing is drawn until the next projection: an empty scissor rectangle.
  void scissor_nothing();

  BBox2C m_view_rect;
  BBox2C m_layout_rect;
  int m_width = 0;
  int m_height = 0;
  int x_ = 0;
  int y_ = 0;
  viewport_math::ScalesC m_scales;
  float m_pixel_aspect = 1.0F;
  int m_projection_kind = PROJECTION_ORTHO;
  viewport_math::ScissorC m_scissor;
  viewport_math::BoundsC m_bounds;
};
