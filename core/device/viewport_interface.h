#pragma once

#include "core/device/device_interface.h"
#include "core/values/bbox2.h"
#include "core/values/vector2.h"

// A device's layout and projection interface. Rectangles are in layout units
// unless said otherwise.
class ViewportInterfaceC : public DeviceInterfaceC {
 public:
  SuperClassIdC get_super_class_id() const override;
  bool is_driver() const override { return false; }
  DeviceInterfaceC* query_interface(const SuperClassIdC& role) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  virtual void set_perspective(const BBox2C& rect, float fov_degrees, float aspect, float near_plane,
                               float far_plane) = 0;
  // left/right: values at rect's min x and max x; top/bottom: at its max y and min y.
  virtual void set_ortho(const BBox2C& rect, float left, float right, float top, float bottom, float near_plane,
                         float far_plane) = 0;
  virtual void set_pixel_ortho(const BBox2C& rect, float near_plane, float far_plane) = 0;
  virtual Vector2C window_to_layout(const Vector2C& pixel_point) = 0;
  virtual Vector2C layout_to_window(const Vector2C& layout_point) = 0;
  virtual Vector2C window_delta_to_layout(const Vector2C& pixel_vector) = 0;
  virtual Vector2C layout_delta_to_window(const Vector2C& layout_vector) = 0;
  // The layout area the window shows.
  virtual const BBox2C& get_view_rect() = 0;
  // The composition's area.
  virtual const BBox2C& get_layout_rect() = 0;
  virtual int get_width() = 0;
  virtual int get_height() = 0;
  virtual float get_pixel_aspect() = 0;
  virtual void set_pixel_aspect(float aspect) = 0;
  virtual void set_dimension(int x, int y, int width, int height) = 0;
  virtual void set_view_rect(const BBox2C& rect) = 0;
  virtual void set_layout_rect(const BBox2C& rect) = 0;
  // Issues the stored projection and clipping again.
  virtual void apply() = 0;
};
