/*
 * Stands in for a device driver with its viewport and GUI drawing, turning the calls it gets into
 * text lines in one shared log. The driver creates both helpers on that log, hands them out by
 * role and releases them when it is destroyed. Helper lines carry a "viewport" or "gui" prefix
 * while the driver's own have none, so a test can tell them apart. With no log the lines are
 * dropped.
 */
#include "tests/support/fake_device_driver.h"

#include <cstdio>

#include "platform/messages.h"

const ClassIdC FAKE_DEVICE_DRIVER_CLASS(0x7E57DE71, 1);

namespace {
// %g drops trailing zeros, so a rectangle from 0,0 to 640,480 reads "(0,0)-(640,480)".
std::string rect_text(const BBox2C& r) {
  char text[96];
  std::snprintf(text, sizeof text, "(%g,%g)-(%g,%g)", r.min.x, r.min.y, r.max.x, r.max.y);
  return text;
}
}  // namespace

void FakeViewportC::log_line(const std::string& line) {
  if (m_log != nullptr) m_log->add("viewport " + line);
}

void FakeViewportC::set_perspective(const BBox2C& rect, float, float, float, float) {
  log_line("set_perspective " + rect_text(rect));
}

void FakeViewportC::set_ortho(const BBox2C& rect, float, float, float, float, float, float) {
  log_line("set_ortho " + rect_text(rect));
}

void FakeViewportC::set_pixel_ortho(const BBox2C& rect, float, float) {
  log_line("set_pixel_ortho " + rect_text(rect));
}

// Keeps the size without logging it, so a successful driver init adds no viewport line.
void FakeViewportC::set_dimension(int /*x*/, int /*y*/, int width, int height) {
  m_width = width;
  m_height = height;
}

void FakeViewportC::set_view_rect(const BBox2C& rect) {
  m_view = rect;
  log_line("set_view_rect " + rect_text(rect));
}

void FakeViewportC::set_layout_rect(const BBox2C& rect) {
  m_layout = rect;
  log_line("set_layout_rect " + rect_text(rect));
}

void FakeViewportC::apply() {
  log_line("apply");
}

void FakeGuiDrawC::log_line(const std::string& line) {
  if (m_log != nullptr) m_log->add("gui " + line);
}

void FakeGuiDrawC::fill_layout(const ColorC& color) {
  char text[96];
  std::snprintf(text, sizeof text, "fill_layout %g %g %g %g", color.r, color.g, color.b, color.a);
  log_line(text);
}

// The helpers are given m_log because the parameter is empty after the move; m_log must therefore
// be declared before them in the class.
FakeDeviceDriverC::FakeDeviceDriverC(CallLogPtr log, ClassIdC class_id)
    : m_log(std::move(log)),
      m_class_id(class_id),
      m_viewport(new FakeViewportC(m_log)),
      m_gui(new FakeGuiDrawC(m_log)) {}

FakeDeviceDriverC::~FakeDeviceDriverC() {
  log_line("released");
  release_object(m_viewport);
  release_object(m_gui);
}

// The new driver shares the log and class ID only; a prepared init result or list of messages does
// not carry over.
ReleasableObjectC* FakeDeviceDriverC::create() {
  return new FakeDeviceDriverC(m_log, m_class_id);
}

void FakeDeviceDriverC::log_line(const std::string& line) {
  if (m_log != nullptr) m_log->add(line);
}

// The caller gets a plain pointer with no reference added; the driver still owns the object.
DeviceInterfaceC* FakeDeviceDriverC::query_interface(const SuperClassIdC& role) {
  if (role == SuperClassIdC(SUPERCLASS_VIEWPORT)) return m_has_viewport ? m_viewport : nullptr;
  if (role == SuperClassIdC(SUPERCLASS_GUIDRAW)) return m_gui;
  return nullptr;
}

int FakeDeviceDriverC::save(ChunkWriterC* /*writer*/) {
  return 0;
}

int FakeDeviceDriverC::load(ChunkReaderC* /*reader*/) {
  return 0;
}

// The line is logged before the result counts, so a refused init shows up too, for example "init 1
// 640x480 32 id 0". Only a successful one sizes the viewport.
bool FakeDeviceDriverC::init(void* /*instance*/, void* /*parent_window*/, int window_id, int mode, int width,
                             int height, int bits_per_pixel, EvaluationContextC* context) {
  m_context = context;
  log_line("init " + std::to_string(mode) + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
           std::to_string(bits_per_pixel) + " id " + std::to_string(window_id));
  if (m_init_result) m_viewport->set_dimension(0, 0, width, height);
  return m_init_result;
}

void FakeDeviceDriverC::flush() {
  ++m_flushes;
  log_line("flush");
  // The counter has already gone up, so the flush that takes it from 2 to 3 posts the messages
  // stored under 3, in their order.
  const auto it = m_posts.find(m_flushes);
  if (it == m_posts.end()) return;
  for (std::uint32_t message : it->second) {
    platform::post_message(static_cast<platform::WindowHandle>(m_window), message, 0, 0);
  }
}

bool FakeDeviceDriverC::set_fullscreen(int width, int height, int bits_per_pixel) {
  log_line("set_fullscreen " + std::to_string(width) + "x" + std::to_string(height) + " " +
           std::to_string(bits_per_pixel));
  return true;
}

void FakeDeviceDriverC::clear(std::uint32_t flags, const ColorC* color, float depth, int stencil) {
  char text[128];
  // A null color is logged as four times -1: flags 3, depth 1 and stencil 0 give "clear 3 -1 -1 -1
  // -1 1 0".
  std::snprintf(text, sizeof text, "clear %u %g %g %g %g %g %d", flags, color != nullptr ? color->r : -1.0f,
                color != nullptr ? color->g : -1.0f, color != nullptr ? color->b : -1.0f,
                color != nullptr ? color->a : -1.0f, depth, stencil);
  log_line(text);
}

void FakeDeviceDriverC::set_size(int x, int y, int width, int height) {
  log_line("set_size " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
           std::to_string(height));
}

// Returns the target that was set before, so a caller can put it back; null stands for the device
// itself.
GraphicsBufferC* FakeDeviceDriverC::set_render_target(GraphicsBufferC* buffer) {
  GraphicsBufferC* previous = m_target;
  m_target = buffer;
  log_line(buffer != nullptr ? "set_render_target buffer" : "set_render_target device");
  return previous;
}
