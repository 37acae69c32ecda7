/*
 * Drives a window with its own OpenGL context. init picks the window style from the mode; creating
 * the window brings MSG_CREATE through window_proc to on_create, which makes the context and adds
 * it to the process-wide share group, and on_destroy takes it out again. Drawing goes to the
 * window or, after set_render_target, to an off-screen buffer, and flush and query_interface
 * follow that choice. Size changes go through set_size, which adjusts the visible part of the
 * layout. set_fullscreen saves the placement that set_windowed restores, so it has to come first.
 */
#include "device_opengl/opengl_device.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>

#include "core/values/color.h"
#include "device_opengl/display_mode_search.h"
#include "device_opengl/opengl_buffer.h"
#include "device_opengl/opengl_gui_draw_interface.h"
#include "device_opengl/opengl_viewport.h"
#include "device_opengl/viewport_math.h"
#include "platform/debug_output.h"
#include "platform/display_modes.h"
#include "platform/message_box.h"
#include "platform/messages.h"

namespace {

// Process-wide state of the driver, shared by all devices.
struct DriverStateC {
  // Set once the video system has started, so later devices skip that step; after a failed start
  // the next init tries again.
  bool class_registered = false;
  // Raised by each successful init to number the window titles, and not lowered when a window
  // closes.
  int window_counter = 0;
  // The render contexts of the live devices, oldest first. They form one share group;
  // the oldest is the one a new context shares with, so no context is made only for that.
  std::vector<platform::GlContextHandle> contexts;
};

DriverStateC& driver_state() {
  // Built at first use, so it doesn't depend on the order in which static objects are initialised.
  static DriverStateC state;
  return state;
}

constexpr const char* NO_MODE_TEXT = "Could not find proper display settigs for fullscreen display.";
constexpr const char* MODE_REFUSED_TEXT = "Cannot change to requested fullscreen display mode.";
constexpr const char* ERROR_CAPTION = "Error!";
constexpr int MAX_WINDOW_SIDE = 16384;

void forget_context(platform::GlContextHandle context) {
  // When the oldest context goes, the next in the list becomes the one that new contexts share
  // with. A handle that isn't listed changes nothing.
  std::vector<platform::GlContextHandle>& contexts = driver_state().contexts;
  contexts.erase(std::remove(contexts.begin(), contexts.end(), context), contexts.end());
}

}  // namespace

OpenGLDeviceC::OpenGLDeviceC() : m_viewport(new OpenGLViewportC()), m_gui_draw(new OpenGLGuiDrawInterfaceC(this)) {}

OpenGLDeviceC::~OpenGLDeviceC() {
  // Destroying the window also frees the GL context, by way of on_destroy.
  if (m_window != nullptr) destroy();
}

ReleasableObjectC* OpenGLDeviceC::create() {
  return new OpenGLDeviceC();
}

ClassIdC OpenGLDeviceC::get_class_id() const {
  return CLASS_OPENGL_DEVICEDRIVER;
}

const char* OpenGLDeviceC::get_name() const {
  return "OpenGL Device Driver";
}

int OpenGLDeviceC::save(ChunkWriterC*) {
  return 0;
}

int OpenGLDeviceC::load(ChunkReaderC*) {
  return 0;
}

int OpenGLDeviceC::get_window_counter() {
  return driver_state().window_counter;
}

// Null when no device has a context; the next one created then starts a new share group.
platform::GlContextHandle OpenGLDeviceC::get_main_context() {
  const DriverStateC& state = driver_state();
  return state.contexts.empty() ? nullptr : state.contexts.front();
}

int OpenGLDeviceC::get_main_context_references() {
  return static_cast<int>(driver_state().contexts.size());
}

DeviceInterfaceC* OpenGLDeviceC::query_interface(const SuperClassIdC& role) {
  if (role == SuperClassIdC(SUPERCLASS_VIEWPORT)) {
    // While a buffer is the render target, its viewport replaces the window's, so callers project
    // for the surface they really draw on.
    if (m_render_target != nullptr) return m_render_target->query_interface(role);
    return m_viewport.get();
  }
  if (role == SuperClassIdC(SUPERCLASS_GUIDRAW)) return m_gui_draw.get();
  return nullptr;
}

// Gives false for an unknown mode, when no display mode fits, or when the window, its context or
// the display change fails. The counter and the evaluation context change only on success. A
// failure before the replacement step leaves an earlier window in place; a later one has already
// lost it.
bool OpenGLDeviceC::init(void*, void* parent_window, int window_id, int mode, int width, int height, int bits_per_pixel,
                         EvaluationContextC* context) {
  (void)window_id;
  DriverStateC& state = driver_state();
  if (!state.class_registered) {
    if (!platform::init_video()) return false;
    state.class_registered = true;
    platform::debug_output("class ok\n");
  }
  auto* parent = static_cast<platform::WindowHandle>(parent_window);
  // A handle that doesn't name a window counts as no parent.
  if (parent != nullptr && !platform::is_window(parent)) parent = nullptr;

  char title[256];
  std::snprintf(title, sizeof title, "Veldrane Player %d", state.window_counter);

  platform::WindowDescC desc;
  desc.procedure = &OpenGLDeviceC::window_proc;
  // window_proc is static, so the device travels as the create parameter until MSG_CREATE stores
  // it as the window's user data.
  desc.create_param = this;
  desc.parent = parent;
  desc.flags = platform::WINDOW_OPENGL;
  if (mode == MODE_CHILD || mode == MODE_CHILD_ALT) {
    // No foreign windows can be embedded: a borderless window over the parent, sized by set_size.
    desc.flags |= platform::WINDOW_BORDERLESS;
    // Only the position is kept from the parent's rectangle; the size is overwritten just below.
    if (parent != nullptr) platform::get_window_rect(parent, desc.x, desc.y, desc.width, desc.height);
    desc.width = 1;
    desc.height = 1;
  } else if (mode == MODE_WINDOWED) {
    desc.title = title;
    desc.flags |= platform::WINDOW_RESIZABLE;
    desc.width = width;
    desc.height = height;
  } else if (mode == MODE_FULLSCREEN) {
    desc.title = title;
    // Created hidden; change_display shows it just before the switch to the chosen mode.
    desc.flags |= platform::WINDOW_BORDERLESS | platform::WINDOW_ALWAYS_ON_TOP | platform::WINDOW_HIDDEN;
    desc.width = width;
    desc.height = height;
  } else {
    return false;  // no window for any other mode
  }

  // Sizes come from the document: keep them within what a window can have.
  desc.width = std::clamp(desc.width, 1, MAX_WINDOW_SIDE);
  // For example, 0 becomes 1 and 20000 becomes 16384.
  desc.height = std::clamp(desc.height, 1, MAX_WINDOW_SIDE);
  // Full screen: the display mode is chosen before any window exists, and the window takes its size.
  const std::vector<platform::DisplayModeC> modes =
      mode == MODE_FULLSCREEN ? platform::display_modes() : std::vector<platform::DisplayModeC>();
  // Points into modes, which must therefore outlive the change_display call below.
  const platform::DisplayModeC* display_mode = nullptr;
  if (mode == MODE_FULLSCREEN) {
    display_mode = choose_display_mode(modes, static_cast<unsigned>(desc.width), static_cast<unsigned>(desc.height),
                                       bits_per_pixel);
    if (display_mode == nullptr) return false;
    desc.width = display_mode->width;
    desc.height = display_mode->height;
  }
  // A device has one window: initialising again replaces it instead of leaving it behind.
  if (m_window != nullptr) destroy();
  // on_create sets m_window and clears it again when the context can't be made, so both the
  // returned handle and the member are tested.
  if (platform::create_window(desc) == nullptr || m_window == nullptr) return false;
  // Set before the sizing below, because set_size chooses its method by the mode.
  m_mode = mode;

  if (mode == MODE_WINDOWED) {
    platform::show_window(m_window, true);
    size_to_drawable();
  } else if (mode == MODE_FULLSCREEN) {
    if (!change_display(*display_mode)) {
      // Full screen wasn't entered, so the window goes without leave_fullscreen; on_destroy then
      // frees the context.
      platform::destroy_window(m_window);
      m_mode = 0;
      return false;
    }
    platform::raise_window(m_window);
    // Tells destroy and set_windowed that full screen has to be left.
    m_display_changed = true;
    size_to_drawable();
  }
  ++state.window_counter;
  m_evaluation_context = context;
  return true;
}

const platform::DisplayModeC* OpenGLDeviceC::choose_display_mode(const std::vector<platform::DisplayModeC>& modes,
                                                                 unsigned width, unsigned height, int bits_per_pixel) {
  // A request for 0 bits means the depth of the desktop.
  const int bits = bits_per_pixel == 0 ? platform::desktop_bits_per_pixel() : bits_per_pixel;
  const platform::DisplayModeC* mode = find_fullscreen_mode(modes, width, height, bits);
  if (mode == nullptr) platform::message_box(NO_MODE_TEXT, ERROR_CAPTION, platform::MB_OK);
  return mode;
}

bool OpenGLDeviceC::change_display(const platform::DisplayModeC& mode) {
  platform::show_window(m_window, true);
  if (!platform::enter_fullscreen(m_window, mode)) {
    platform::message_box(MODE_REFUSED_TEXT, ERROR_CAPTION, platform::MB_OK);
    return false;
  }
  return true;
}

void OpenGLDeviceC::size_to_drawable() {
  int width = 0;
  int height = 0;
  // Uses the size the window really got, which can differ from the one requested; if it can't be
  // read, the viewport stays as it was.
  if (!platform::get_client_size(m_window, width, height)) return;
  m_viewport->set_dimension(0, 0, width, height);
  set_size(0, 0, width, height);
}

std::intptr_t OpenGLDeviceC::window_proc(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                                         std::intptr_t lparam) {
  // The device arrives in lparam and is stored before on_create runs, so later messages can find
  // it. The result -1 reports failure.
  if (message == platform::MSG_CREATE) {
    auto* device = reinterpret_cast<OpenGLDeviceC*>(lparam);
    if (device == nullptr) return -1;
    platform::set_window_user_data(window, device);
    return device->on_create(window);
  }
  auto* device = static_cast<OpenGLDeviceC*>(platform::get_window_user_data(window));
  // Messages for a window without a stored device get the default handling.
  if (device == nullptr) return platform::default_window_proc(window, message, wparam, lparam);
  // MODE_CHILD_ALT shares the child's window style in init, but here and in set_size it is handled
  // like a window of its own.
  const bool child = device->m_mode == MODE_CHILD;
  switch (message) {
    case platform::MSG_DESTROY:
      device->on_destroy();
      return 0;
    case platform::MSG_SIZE:
      // For a child, set_size also moves the window, and calling it with 0, 0 would put it back at
      // its parent's corner, so only other windows follow this message.
      if (!child) {
        int width = 0;
        int height = 0;
        if (platform::get_client_size(window, width, height)) device->set_size(0, 0, width, height);
      }
      return 0;
    case platform::MSG_PAINT:
      // Nothing is drawn here, since pictures reach the window through flush.
      return 0;
    case platform::MSG_ERASEBKGND:
      // By the Win32 convention a non-zero result says the background is done, so nothing is
      // painted over the picture.
      return -1;
    case platform::MSG_CHAR:
      // Escape falls through to the close request; other characters get the default handling.
      if (wparam != platform::KEY_ESCAPE) break;
      [[fallthrough]];
    case platform::MSG_CLOSE:
      if (child) break;
      // Closing doesn't destroy the window: the request becomes a posted DEVICE_STOP_MESSAGE, and
      // the window stays until destroy is called.
      platform::post_message(window, DEVICE_STOP_MESSAGE, 0, 0);
      return 0;
    case DEVICE_STOP_MESSAGE:
      return 0;
    case platform::MSG_SETCURSOR:
    case platform::MSG_KEYDOWN:
    case platform::MSG_KEYUP:
    case platform::MSG_MOUSEMOVE:
    case platform::MSG_LBUTTONDOWN:
    case platform::MSG_LBUTTONUP:
    case platform::MSG_RBUTTONDOWN:
    case platform::MSG_RBUTTONUP:
      // A child posts its mouse, key and cursor messages to its parent instead of handling them;
      // the result is 1 when posting succeeded.
      if (!child) break;
      return platform::post_message(platform::get_window_parent(window), message, wparam, lparam) ? 1 : 0;
    default:
      break;
  }
  return platform::default_window_proc(window, message, wparam, lparam);
}

// Runs while init is still inside create_window. Each failure undoes the steps before it and
// leaves m_window null, which init tests. On success the new context stays current.
std::intptr_t OpenGLDeviceC::on_create(platform::WindowHandle window) {
  DriverStateC& state = driver_state();
  m_window = window;
  // Contexts share lists only when created sharing: every one shares with the oldest.
  m_render_context = platform::create_gl_context(window, get_main_context());
  if (m_render_context == nullptr) {
    platform::debug_output("wglCreateContext failed.");
    m_window = nullptr;
    return -1;
  }
  state.contexts.push_back(m_render_context);
  platform::make_current(nullptr, nullptr);
  if (!platform::make_current(window, m_render_context)) {
    platform::debug_output("wglMakeCurrent failed");
    forget_context(m_render_context);
    platform::delete_gl_context(m_render_context);
    m_render_context = nullptr;
    m_window = nullptr;
    return -1;
  }
  // Needs a current context, so it comes after make_current.
  platform::load_gl_extensions();
  // Frames follow the display's retrace: no tearing, no busy loop.
  platform::set_swap_interval(-1);
  platform::debug_output("Device Create\n");
  return 0;
}

void OpenGLDeviceC::on_destroy() {
  // The context is released and taken off the share list before it is deleted, so no later context
  // tries to share with a dead one.
  platform::make_current(nullptr, nullptr);
  if (m_render_context != nullptr) {
    forget_context(m_render_context);
    platform::delete_gl_context(m_render_context);
    m_render_context = nullptr;
  }
  m_window = nullptr;
  platform::debug_output("Device Destroy\n");
}

void OpenGLDeviceC::destroy() {
  // Full screen is left while the window still exists, as leave_fullscreen takes its handle.
  if (m_display_changed) {
    platform::leave_fullscreen(m_window);
    m_display_changed = false;
  }
  platform::destroy_window(m_window);
  m_window = nullptr;
}

void OpenGLDeviceC::flush() {
  // With a render target set, the frame goes to that buffer and the window isn't swapped.
  if (m_render_target != nullptr) {
    m_render_target->flush();
    return;
  }
  if (has_context()) platform::swap_buffers(m_window);
}

void OpenGLDeviceC::activate() {
  // Releases the current context first, so a device without one leaves none current, and clear,
  // push_state and pop_state then do nothing.
  platform::make_current(nullptr, nullptr);
  if (!has_context()) return;
  platform::make_current(m_window, m_render_context);
  glViewport(0, 0, m_viewport->get_width(), m_viewport->get_height());
  m_viewport->apply();
}

void* OpenGLDeviceC::get_window() {
  return m_window;
}

void OpenGLDeviceC::clear(uint32_t flags, const ColorC* color, float depth, int stencil) {
  if (platform::current_context() == nullptr) return;
  GLbitfield bits = 0;
  // With a null colour the colour plane is kept, even if the flag asks for it.
  if ((flags & CLEAR_COLOR) != 0 && color != nullptr) {
    glClearColor(color->r, color->g, color->b, color->a);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if ((flags & CLEAR_DEPTH) != 0) {
    glClearDepth(depth);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if ((flags & CLEAR_STENCIL) != 0) {
    glClearStencil(stencil);
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  // Write masks left by the last drawing would keep planes from clearing.
  GLboolean colour_mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLboolean depth_mask = GL_TRUE;
  GLint stencil_mask = ~0;
  glGetBooleanv(GL_COLOR_WRITEMASK, colour_mask);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
  glGetIntegerv(GL_STENCIL_WRITEMASK, &stencil_mask);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(~0u);
  // Scissoring would limit glClear to its rectangle, so it is switched off for the clear and put
  // back if it was on.
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  glClear(bits);
  if (scissor == GL_TRUE) glEnable(GL_SCISSOR_TEST);
  glColorMask(colour_mask[0], colour_mask[1], colour_mask[2], colour_mask[3]);
  glDepthMask(depth_mask);
  glStencilMask(static_cast<GLuint>(stencil_mask));
}

void OpenGLDeviceC::begin_draw() {}

void OpenGLDeviceC::end_draw() {}

// Each call needs a matching pop_state. GL guarantees a projection stack of only two entries, so
// pairs can't be relied on to nest.
void OpenGLDeviceC::push_state() {
  if (platform::current_context() == nullptr) return;
  // Set before the attributes are saved, so depth writes are on after pop_state whatever they were
  // before.
  glDepthMask(GL_TRUE);
  glPushAttrib(0xFFFFF);
  // The attribute stack doesn't hold the matrices, so both are pushed separately; the mode is left
  // at modelview.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
}

void OpenGLDeviceC::pop_state() {
  if (platform::current_context() == nullptr) return;
  glDepthMask(GL_FALSE);
  // Brings back the saved attributes, including the depth mask, which replaces the value set just
  // above.
  glPopAttrib();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// A child shows more or less of the layout as it grows or shrinks, while any other window fits the
// whole layout rectangle into its new shape.
void OpenGLDeviceC::set_size(int x, int y, int width, int height) {
  if (m_mode == MODE_CHILD) {
    int px = 0;
    int py = 0;
    int pw = 0;
    int ph = 0;
    platform::WindowHandle parent = platform::get_window_parent(m_window);
    // x and y are relative to the parent, so its corner is added; without a parent they are used
    // as they stand.
    if (parent != nullptr) platform::get_window_rect(parent, px, py, pw, ph);
    platform::move_window(m_window, px + x, py + y, width, height);
    // Half of the size change goes to each side, which keeps the centre of the view: growing from
    // 400 to 500 pixels gives 50. This needs the old dimensions, so set_dimension comes last.
    const Vector2C change((static_cast<float>(width) - static_cast<float>(m_viewport->get_width())) / 2.0F,
                          (static_cast<float>(height) - static_cast<float>(m_viewport->get_height())) / 2.0F);
    const Vector2C d = m_viewport->window_delta_to_layout(change);
    BBox2C view = m_viewport->get_view_rect();
    view.min = view.min - d;
    view.max = view.max + d;
    m_viewport->set_view_rect(view);
  } else {
    BBox2C view;
    // When no letterboxed view can be computed, the old view stays.
    if (viewport_math::letterbox_view_rect(m_viewport->get_layout_rect(), width, height, view)) {
      m_viewport->set_view_rect(view);
    }
  }
  // Without a current context only the stored dimensions change; activate passes them to GL later.
  if (platform::current_context() != nullptr) glViewport(0, 0, width, height);
  m_viewport->set_dimension(x, y, width, height);
}

GraphicsBufferC* OpenGLDeviceC::create_graphics_buffer() {
  // The new buffer has no surface yet, so the caller must init it before drawing.
  return new OpenGLBufferC(this);
}

// Redirects drawing to a buffer, or back to the window for null. For a buffer it returns the
// target that was set before, null meaning the window, so the caller can put it back.
GraphicsBufferC* OpenGLDeviceC::set_render_target(GraphicsBufferC* buffer) {
  if (buffer == nullptr) {
    m_render_target = nullptr;
    // The buffer drew in a context of its own, so the window's has to be made current again.
    activate();
    return nullptr;
  }
  auto* target = dynamic_cast<OpenGLBufferC*>(buffer);
  if (target == nullptr) return m_render_target;  // only this driver's buffers can be drawn into
  OpenGLBufferC* previous = m_render_target;
  m_render_target = target;
  target->activate();
  return previous;
}

bool OpenGLDeviceC::set_fullscreen(int width, int height, int bits_per_pixel) {
  // A side of 0 is accepted and fits every mode, so 0 by 0 picks the smallest mode of that depth.
  if (m_window == nullptr || width < 0 || height < 0) return false;
  // Remember what set_windowed restores before the window changes.
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  platform::get_window_rect(m_window, x, y, w, h);
  const std::vector<platform::DisplayModeC> modes = platform::display_modes();
  const platform::DisplayModeC* display_mode =
      choose_display_mode(modes, static_cast<unsigned>(width), static_cast<unsigned>(height), bits_per_pixel);
  // The saved placement is written only after the switch has worked, so a refusal leaves it
  // unchanged.
  if (display_mode == nullptr || !change_display(*display_mode)) return false;
  m_display_changed = true;
  m_saved_view_rect = m_viewport->get_view_rect();
  // Copied before m_mode is overwritten, since set_windowed needs it to bring back the earlier
  // handling.
  m_saved_mode = m_mode;
  m_mode = MODE_FULLSCREEN;
  m_saved_parent = platform::get_window_parent(m_window);
  m_saved_x = x;
  m_saved_y = y;
  m_saved_width = w;
  m_saved_height = h;
  // Child windows were created without a border, so only a windowed one gets it back.
  m_saved_bordered = m_saved_mode == MODE_WINDOWED;
  platform::set_window_bordered(m_window, false);
  platform::raise_window(m_window);
  size_to_drawable();
  return true;
}

bool OpenGLDeviceC::set_windowed() {
  if (m_window == nullptr) return false;
  if (m_display_changed) {
    platform::leave_fullscreen(m_window);
    m_display_changed = false;
  }
  // Restored before the sizing below, because set_size treats a child differently.
  m_mode = m_saved_mode;
  platform::set_window_bordered(m_window, m_saved_bordered);
  platform::set_window_always_on_top(m_window, false);
  platform::move_window(m_window, m_saved_x, m_saved_y, m_saved_width, m_saved_height);
  // With the dimensions already at the saved size, set_size finds a change of 0 for a child and
  // adds nothing to the restored view; other windows are letterboxed again.
  m_viewport->set_dimension(0, 0, m_saved_width, m_saved_height);
  m_viewport->set_view_rect(m_saved_view_rect);
  platform::show_window(m_window, true);
  set_size(0, 0, m_saved_width, m_saved_height);
  return true;
}

std::string gl_information_text(const char* vendor, const char* renderer, const char* version, const char* extensions) {
  // glGetString can return null, which is shown as empty text.
  auto text_of = [](const char* s) { return std::string(s != nullptr ? s : ""); };
  std::string text = "VENDOR:\r\n" + text_of(vendor) + "\r\n\r\nRENDERER:\r\n" + text_of(renderer) +
                     "\r\n\r\nVERSION:\r\n" + text_of(version) + "\r\n\r\nEXTENSIONS:\r\n";
  // Extension names are separated by spaces, so each space becomes a line break: "A B" fills two
  // lines.
  for (const char c : text_of(extensions)) {
    if (c == ' ')
      text += "\r\n";
    else
      text += c;
  }
  return text;
}

bool OpenGLDeviceC::configure() {
  if (!has_context()) return false;
  // The settings dialog shows what GL reports; there is nothing to change.
  const std::string text = gl_information_text(reinterpret_cast<const char*>(glGetString(GL_VENDOR)),
                                               reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                                               reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                                               reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
  // Any answer other than OK gives false.
  return platform::message_box(text.c_str(), "OpenGL", platform::MB_OKCANCEL | platform::MB_ICONINFORMATION) ==
         platform::IDOK;
}
