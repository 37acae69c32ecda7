#pragma once

#include "core/device/device_interface.h"
#include "core/values/color.h"
#include "core/values/vector2.h"

// A device's immediate-mode 2D drawing interface, in layout units.
class GuiDrawInterfaceC : public DeviceInterfaceC {
 public:
  SuperClassIdC get_super_class_id() const override;
  bool is_driver() const override { return false; }
  DeviceInterfaceC* query_interface(const SuperClassIdC& role) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  // Fills the layout rectangle with a colour.
  virtual void fill_layout(const ColorC& color) = 0;
  virtual void begin_gui_draw() = 0;
  virtual void end_gui_draw() = 0;
  // font is an opaque font handle; answers the previously selected one.
  virtual void* set_font(void* font) = 0;
  virtual void draw_text(const Vector2C& position, const char* text) = 0;
  virtual void set_color(const ColorC& color) = 0;
  virtual void set_point_size(float size) = 0;
  virtual void draw_line(const Vector2C& from, const Vector2C& to) = 0;
  virtual void draw_point(const Vector2C& point) = 0;
  virtual void draw_grid(float width, float height, float spacing) = 0;
  virtual void draw_selection_box(const Vector2C& min, const Vector2C& max) = 0;
  virtual void draw_box(const Vector2C& min, const Vector2C& max) = 0;
  virtual void draw_handle(const Vector2C& centre, float radius) = 0;
};
