#pragma once
// Immediate-mode 2D drawing of the OpenGL device in layout units: fills, lines, points, boxes,
// handles, a dot grid, a selection rectangle and bitmap-font text. Owned by its device.

#include "core/device/gui_draw_interface.h"

class OpenGLDeviceC;
class ViewportInterfaceC;

class OpenGLGuiDrawInterfaceC : public GuiDrawInterfaceC {
 public:
  explicit OpenGLGuiDrawInterfaceC(OpenGLDeviceC* device = nullptr) : m_device(device) {}

  ReleasableObjectC* create() override;
  ClassIdC get_class_id() const override;
  const char* get_name() const override;

  void fill_layout(const ColorC& color) override;
  void begin_gui_draw() override;
  void end_gui_draw() override;
  // `font` points to a platform::FontC (null: the default font); answers the font itself.
  void* set_font(void* font) override;
  void draw_text(const Vector2C& position, const char* text) override;
  void set_color(const ColorC& color) override;
  void set_point_size(float size) override;
  void draw_line(const Vector2C& from, const Vector2C& to) override;
  void draw_point(const Vector2C& point) override;
  void draw_grid(float width, float height, float spacing) override;
  void draw_selection_box(const Vector2C& min, const Vector2C& max) override;
  void draw_box(const Vector2C& min, const Vector2C& max) override;
  void draw_handle(const Vector2C& centre, float radius) override;

  unsigned get_font_list_base() const { return m_font_list_base; }

  // Number of grid steps along one side of that length (spacing not positive: 0).
  static int grid_steps(float length, float spacing);
  // draw_grid draws at most this many inner lines along each side.
  static constexpr int MAX_GRID_LINES = 2048;

 protected:
  ~OpenGLGuiDrawInterfaceC() override = default;

 private:
  ViewportInterfaceC* viewport() const;

  OpenGLDeviceC* m_device;
  unsigned m_font_list_base = 0;
};
