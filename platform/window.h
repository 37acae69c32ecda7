#pragma once
// Top-level windows of the windowing system (SDL on the x11 video driver), each with a procedure
// and user data. create_window sends MSG_CREATE and destroy_window sends MSG_DESTROY to the
// procedure, so a window's owner sets up and tears down its resources there.
// Ownership: whoever creates a window destroys it with destroy_window; the record is freed then.

#include <cstdint>
#include <string>

#include "platform/messages.h"

namespace platform {

enum WindowFlags : unsigned {
  WINDOW_HIDDEN = 0x01,      // not shown at creation
  WINDOW_BORDERLESS = 0x02,  // no title bar or frame
  WINDOW_RESIZABLE = 0x04,
  WINDOW_FULLSCREEN = 0x08,  // full screen in the display mode closest to the size
  WINDOW_ALWAYS_ON_TOP = 0x10,
  WINDOW_OPENGL = 0x20,  // may carry GL contexts, with the pixel format of the description
  WINDOW_QUIET = 0x40,   // input and window events of the window are dropped, never queued
};

// The frame-buffer layout asked for a GL window.
struct PixelFormatC {
  int colour_bits = 32;  // 32: 8 bits each of red, green, blue and alpha; 24: no alpha
  int depth_bits = 24;
  int stencil_bits = 8;
  bool double_buffer = true;
};

struct WindowDescC {
  std::string title;
  int x = 0;
  int y = 0;
  int width = 1;  // client size in pixels; values below 1 become 1
  int height = 1;
  unsigned flags = 0;
  WindowHandle parent = nullptr;   // recorded; messages may be forwarded to it
  WindowProc procedure = nullptr;  // null: default_window_proc
  void* create_param = nullptr;    // handed to MSG_CREATE as lparam
  PixelFormatC pixel_format;
};

// Starts the video subsystem when needed (x11 driver unless SDL_VIDEODRIVER says otherwise).
// False when there is no display.
bool init_video();

// Creates the window and sends MSG_CREATE; null when the window system refuses or the procedure
// answers -1 (the window is then gone, without MSG_DESTROY).
WindowHandle create_window(const WindowDescC& desc);

// Sends MSG_DESTROY, destroys the window and drops its queued messages. Null or dead handles are ignored.
void destroy_window(WindowHandle window);

bool is_window(WindowHandle window);
bool is_quiet_window(WindowHandle window);
int live_window_count();

void set_window_user_data(WindowHandle window, void* data);
void* get_window_user_data(WindowHandle window);
WindowHandle get_window_parent(WindowHandle window);
std::string get_window_title(WindowHandle window);

// The drawable size in pixels (what GL draws into); false for a dead handle.
bool get_client_size(WindowHandle window, int& width, int& height);
// Position and client size of the window on the screen.
bool get_window_rect(WindowHandle window, int& x, int& y, int& width, int& height);
void move_window(WindowHandle window, int x, int y, int width, int height);
void show_window(WindowHandle window, bool show);
// Raises the window above others and gives it the input focus.
void raise_window(WindowHandle window);
void set_window_bordered(WindowHandle window, bool bordered);
void set_window_always_on_top(WindowHandle window, bool on_top);

// Adds one to (show) or takes one from (hide) the cursor's display count and answers the new count;
// the mouse cursor is visible over the program's windows while the count is 0 or more. Starts at 0.
int show_cursor(bool show);

}  // namespace platform
