#pragma once
// The OpenGL device driver: one output window with its own GL context, sharing display lists and
// textures with a process-wide main context, plus the viewport, GUI drawing and graphics buffers
// that effects reach through the device.
// Ownership: the device owns its window, context, viewport and GUI drawing interface. Graphics
// buffers from create_graphics_buffer belong to the caller; the render target is not owned.

#include <cstdint>
#include <string>
#include <vector>

#include "core/device/device_driver.h"
#include "core/document/releasable_object.h"
#include "core/values/bbox2.h"
#include "platform/display_modes.h"
#include "platform/gl_context.h"
#include "platform/window.h"

class OpenGLViewportC;
class OpenGLGuiDrawInterfaceC;
class OpenGLBufferC;

class OpenGLDeviceC : public DeviceDriverC {
 public:
  OpenGLDeviceC();

  ReleasableObjectC* create() override;
  ClassIdC get_class_id() const override;
  const char* get_name() const override;
  DeviceInterfaceC* query_interface(const SuperClassIdC& role) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  bool init(void* instance, void* parent_window, int window_id, int mode, int width, int height, int bits_per_pixel,
            EvaluationContextC* context) override;
  void destroy() override;
  void flush() override;
  void activate() override;
  void* get_window() override;
  bool configure() override;
  bool set_fullscreen(int width, int height, int bits_per_pixel) override;
  bool set_windowed() override;
  void clear(uint32_t flags, const ColorC* color, float depth, int stencil) override;
  void begin_draw() override;
  void end_draw() override;
  void push_state() override;
  void pop_state() override;
  void set_size(int x, int y, int width, int height) override;
  GraphicsBufferC* create_graphics_buffer() override;
  GraphicsBufferC* set_render_target(GraphicsBufferC* buffer) override;

  // The window (the surface GL draws into) and its context.
  platform::WindowHandle get_device_context() const { return m_window; }
  platform::GlContextHandle get_render_context() const { return m_render_context; }
  int get_mode() const { return m_mode; }
  bool is_display_changed() const { return m_display_changed; }
  EvaluationContextC* get_evaluation_context() const { return m_evaluation_context; }
  OpenGLViewportC* get_viewport() const { return m_viewport.get(); }

  // Process-wide state shared by all devices.
  static int get_window_counter();
  // The context new devices share with (the oldest live render context), and how many
  // live devices are in its share group.
  static platform::GlContextHandle get_main_context();
  static int get_main_context_references();

 protected:
  ~OpenGLDeviceC() override;

 private:
  static std::intptr_t window_proc(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                                   std::intptr_t lparam);
  std::intptr_t on_create(platform::WindowHandle window);
  void on_destroy();
  bool has_context() const { return m_window != nullptr && m_render_context != nullptr; }
  // The display mode for full screen, or null after the message that none fits.
  static const platform::DisplayModeC* choose_display_mode(const std::vector<platform::DisplayModeC>& modes,
                                                           unsigned width, unsigned height, int bits_per_pixel);
  // Puts the window into full screen in the mode; shows the message of a refusal.
  bool change_display(const platform::DisplayModeC& mode);
  // Sizes the viewport to what the window really shows.
  void size_to_drawable();

  platform::WindowHandle m_window = nullptr;
  platform::GlContextHandle m_render_context = nullptr;
  int m_saved_mode = 0;
  platform::WindowHandle m_saved_parent = nullptr;
  int m_saved_x = 0;
  int m_saved_y = 0;
  int m_saved_width = 0;
  int m_saved_height = 0;
  bool m_saved_bordered = true;
  BBox2C m_saved_view_rect;
  int m_mode = 0;
  bool m_display_changed = false;
  ReleasablePtr<OpenGLViewportC> m_viewport;
  ReleasablePtr<OpenGLGuiDrawInterfaceC> m_gui_draw;
  EvaluationContextC* m_evaluation_context = nullptr;
  OpenGLBufferC* m_render_target = nullptr;
};

// The text of the GL information dialog: vendor, renderer, version and extensions (one per line).
std::string gl_information_text(const char* vendor, const char* renderer, const char* version, const char* extensions);
