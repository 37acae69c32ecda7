/*
 * Brings up a hidden window with a current GL context and takes both down again. The handles are
 * file globals, so only one probe can be tracked at a time. create_probe_window() goes through
 * video, window, context and activation in that order; a failure after the video step first undoes
 * what was made, then shows its box.
 */
#include "shell/probe_window.h"

#include "platform/gl_context.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace shell {
namespace {

platform::WindowHandle g_window = nullptr;
platform::GlContextHandle g_context = nullptr;

void error_box(const char* text) {
  platform::message_box(text, "ERROR", platform::MB_OK | platform::MB_ICONWARNING);
}

}  // namespace

bool create_probe_window(int width, int height, const char* title, int colour_bits) {
  if (!platform::init_video()) {
    error_box("Window Creation Error.");
    return false;
  }
  platform::WindowDescC desc;
  desc.title = title ? title : "";
  desc.width = width;
  desc.height = height;
  desc.flags = platform::WINDOW_HIDDEN | platform::WINDOW_OPENGL | platform::WINDOW_QUIET;
  desc.pixel_format.colour_bits = colour_bits;
  desc.pixel_format.depth_bits = 16;
  desc.pixel_format.stencil_bits = 8;
  desc.pixel_format.double_buffer = true;
  g_window = platform::create_window(desc);
  if (!g_window) {
    destroy_probe_window();
    error_box("Window Creation Error.");
    return false;
  }
  g_context = platform::create_gl_context(g_window, nullptr);
  if (!g_context) {
    destroy_probe_window();
    error_box("Can't Create A GL Rendering Context.");
    return false;
  }
  if (!platform::make_current(g_window, g_context)) {
    destroy_probe_window();
    error_box("Can't Activate The GL Rendering Context.");
    return false;
  }
  return true;
}

// Works from a partly built state, because each handle is tested and then cleared; a repeated call
// does nothing. The context is released and deleted before the window it was made for.
void destroy_probe_window() {
  if (g_context) {
    if (!platform::make_current(nullptr, nullptr))
      platform::message_box("Release Of DC And RC Failed.", "SHUTDOWN ERROR",
                            platform::MB_OK | platform::MB_ICONINFORMATION);
    platform::delete_gl_context(g_context);
    g_context = nullptr;
  }
  if (g_window) {
    platform::destroy_window(g_window);
    g_window = nullptr;
  }
}

}  // namespace shell
