/*
 * Lets code that draws through a device run without a screen and leaves a readable trace of what
 * it asked for. The driver, viewport and drawing interface each write lines to the call log they
 * were given, so with one log the order of calls across them can be checked. The script setters
 * act on a single driver and must be called before the init, flush or query they are meant to
 * affect; the flush count and the accessors are read afterwards. Several calls leave no line and
 * just answer a fixed success, null or the value passed in. The descriptor passes its log and
 * class ID on to each driver it creates.
 */
#pragma once
// A device driver for tests, with no window. It records every call in a shared
// call log ("init <mode> <w>x<h>", "activate", "clear", "flush", ...), answers
// init with a scripted result, and posts scripted messages to the platform
// message queue after chosen flushes (to the window it answers, null by
// default, so that a player peeking its window takes them). It hands out a
// recording viewport (SUPERCLASS_VIEWPORT) and a recording GUI drawing
// interface (SUPERCLASS_GUIDRAW), both owned by the driver.
// FakeDeviceDriverDescC creates such drivers for a class registry.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/device/device_driver.h"
#include "core/device/gui_draw_interface.h"
#include "core/device/viewport_interface.h"
#include "core/values/bbox2.h"
#include "tests/support/call_log.h"
#include "tests/support/double_class_desc.h"

// The class ID the fake driver answers unless told otherwise.
extern const ClassIdC FAKE_DEVICE_DRIVER_CLASS;

// Keeps the rectangles, size and pixel aspect as plain state that the getters read back. Its class
// ID shares the first number with the GUI drawing fake and differs in the second (2 here, 3
// there), so the two stay distinct.
class FakeViewportC : public ViewportInterfaceC {
 public:
  explicit FakeViewportC(CallLogPtr log = nullptr) : m_log(std::move(log)) {}

  // The new viewport shares the log but none of the state: its size is 0 by 0 and its pixel aspect
  // 1 again, whatever this one was set to.
  ReleasableObjectC* create() override { return new FakeViewportC(m_log); }
  ClassIdC get_class_id() const override { return ClassIdC(0x7E57DE71, 2); }
  const char* get_name() const override { return "Fake Viewport"; }
  void set_perspective(const BBox2C& rect, float fov, float aspect, float near_plane, float far_plane) override;
  void set_ortho(const BBox2C& rect, float left, float right, float top, float bottom, float near_plane,
                 float far_plane) override;
  void set_pixel_ortho(const BBox2C& rect, float near_plane, float far_plane) override;
  // Window and layout coordinates are the same in this fake: the point (30, 40) maps to (30, 40)
  // both ways, and so do deltas, whatever rectangles are set. Tests can therefore give mouse
  // positions directly in layout units.
  Vector2C window_to_layout(const Vector2C& p) override { return p; }
  Vector2C layout_to_window(const Vector2C& p) override { return p; }
  Vector2C window_delta_to_layout(const Vector2C& v) override { return v; }
  Vector2C layout_delta_to_window(const Vector2C& v) override { return v; }
  // Returns a reference to the member, so it stays valid only while the viewport lives and shows
  // later changes to the rectangle.
  const BBox2C& get_view_rect() override { return m_view; }
  const BBox2C& get_layout_rect() override { return m_layout; }
  int get_width() override { return m_width; }
  int get_height() override { return m_height; }
  float get_pixel_aspect() override { return m_pixel_aspect; }
  void set_pixel_aspect(float aspect) override { m_pixel_aspect = aspect; }
  void set_dimension(int x, int y, int width, int height) override;
  void set_view_rect(const BBox2C& rect) override;
  void set_layout_rect(const BBox2C& rect) override;
  void apply() override;

 protected:
  // Protected, so outside code can neither delete the viewport nor put it on the stack; it has to
  // go through the release mechanism of the base class.
  ~FakeViewportC() override = default;

 private:
  void log_line(const std::string& line);

  CallLogPtr m_log;
  BBox2C m_view;
  BBox2C m_layout;
  int m_width = 0;
  int m_height = 0;
  float m_pixel_aspect = 1.0f;
};

// Turns drawing calls into log lines that mostly carry just the call name. Coordinates, colours
// and sizes are dropped in the inline methods, so a test can check which shapes were drawn and in
// what order, but not where.
class FakeGuiDrawC : public GuiDrawInterfaceC {
 public:
  explicit FakeGuiDrawC(CallLogPtr log = nullptr) : m_log(std::move(log)) {}

  ReleasableObjectC* create() override { return new FakeGuiDrawC(m_log); }
  ClassIdC get_class_id() const override { return ClassIdC(0x7E57DE71, 3); }
  const char* get_name() const override { return "Fake GUI Draw"; }
  void fill_layout(const ColorC& color) override;
  void begin_gui_draw() override { log_line("begin_gui_draw"); }
  void end_gui_draw() override { log_line("end_gui_draw"); }
  // Hands back the font it was given and stores nothing, so no earlier font can be learned from
  // the answer. Neither this call nor set_point_size leaves a line in the log.
  void* set_font(void* font) override { return font; }
  // The text is appended to a std::string, so it must not be null. Drawing "Hi" logs "draw_text
  // Hi".
  void draw_text(const Vector2C&, const char* text) override { log_line(std::string("draw_text ") + text); }
  void set_color(const ColorC&) override { log_line("set_color"); }
  void set_point_size(float) override {}
  void draw_line(const Vector2C&, const Vector2C&) override { log_line("draw_line"); }
  void draw_point(const Vector2C&) override { log_line("draw_point"); }
  void draw_grid(float, float, float) override { log_line("draw_grid"); }
  void draw_selection_box(const Vector2C&, const Vector2C&) override { log_line("draw_selection_box"); }
  void draw_box(const Vector2C&, const Vector2C&) override { log_line("draw_box"); }
  void draw_handle(const Vector2C&, float) override { log_line("draw_handle"); }

 protected:
  ~FakeGuiDrawC() override = default;

 private:
  void log_line(const std::string& line);

  CallLogPtr m_log;
};

class FakeDeviceDriverC : public DeviceDriverC {
 public:
  explicit FakeDeviceDriverC(CallLogPtr log = nullptr, ClassIdC class_id = FAKE_DEVICE_DRIVER_CLASS);

  ReleasableObjectC* create() override;
  ClassIdC get_class_id() const override { return m_class_id; }
  const char* get_name() const override { return "Fake Device Driver"; }
  DeviceInterfaceC* query_interface(const SuperClassIdC& role) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  bool init(void* instance, void* parent_window, int window_id, int mode, int width, int height, int bits_per_pixel,
            EvaluationContextC* context) override;
  void destroy() override { log_line("destroy"); }
  void flush() override;
  void activate() override { log_line("activate"); }
  void* get_window() override { return m_window; }
  // Succeeds without showing a dialog or logging, as set_windowed does, so neither call appears in
  // an expected log.
  bool configure() override { return true; }
  bool set_fullscreen(int width, int height, int bits_per_pixel) override;
  bool set_windowed() override { return true; }
  void clear(std::uint32_t flags, const ColorC* color, float depth, int stencil) override;
  void begin_draw() override { log_line("begin_draw"); }
  void end_draw() override { log_line("end_draw"); }
  void push_state() override { log_line("push_state"); }
  void pop_state() override { log_line("pop_state"); }
  void set_size(int x, int y, int width, int height) override;
  // There are no off-screen buffers here, so callers get null and must take their path without
  // one.
  GraphicsBufferC* create_graphics_buffer() override { return nullptr; }
  GraphicsBufferC* set_render_target(GraphicsBufferC* buffer) override;

  // Script.
  void set_init_result(bool result) { m_init_result = result; }
  // After flush number n (counting from 1), post these messages.
  void post_after_flush(int n, const std::vector<std::uint32_t>& messages) { m_posts[n] = messages; }
  // The window handle get_window answers and messages are posted to.
  void set_window(void* window) { m_window = window; }
  // Without a viewport, query_interface(SUPERCLASS_VIEWPORT) answers null.
  void set_has_viewport(bool has) { m_has_viewport = has; }

  int get_flush_count() const { return m_flushes; }
  EvaluationContextC* get_context() const { return m_context; }
  FakeViewportC* viewport() const { return m_viewport; }
  FakeGuiDrawC* gui_draw() const { return m_gui; }

 protected:
  ~FakeDeviceDriverC() override;

 private:
  void log_line(const std::string& line);

  CallLogPtr m_log;
  ClassIdC m_class_id;
  // These two pointers have no initializer, unlike the fields below, so the constructor has to set
  // both before the accessors are used.
  FakeViewportC* m_viewport;
  FakeGuiDrawC* m_gui;
  GraphicsBufferC* m_target = nullptr;
  EvaluationContextC* m_context = nullptr;
  void* m_window = nullptr;
  bool m_init_result = true;
  bool m_has_viewport = true;
  int m_flushes = 0;
  // Keyed by flush number, one list for each. Scripting the same flush twice replaces the first
  // list: {5} and then {6} for flush 2 leaves only {6}.
  std::map<int, std::vector<std::uint32_t>> m_posts;
};

class FakeDeviceDriverDescC : public DoubleClassDescC {
 public:
  explicit FakeDeviceDriverDescC(CallLogPtr log = nullptr, ClassIdC class_id = FAKE_DEVICE_DRIVER_CLASS)
      : DoubleClassDescC("Fake Device Driver", CLASS_TYPE_DEVICEDRIVER, std::move(log), class_id,
                         SUPERCLASS_DEVICEDRIVER) {}

  // Each driver starts with the default script (init succeeds, a viewport is present, no
  // messages). A test that wants something else must set it on the created driver, since the
  // descriptor carries only the log and class ID.
  ReleasableObjectC* create() override { return new FakeDeviceDriverC(m_log, m_class_id); }
};
