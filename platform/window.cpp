/*
 * Keeps a registry of window records on top of SDL windows and gives out each record's address as
 * the handle. create_window registers the record and then sends MSG_CREATE to its procedure;
 * destroy_window sends MSG_DESTROY first and unregisters afterwards. The other functions look a
 * handle up in the registry before they use it, so null or a destroyed window gives an empty
 * answer or no action. One mutex guards the list and must not be held while a procedure runs,
 * since it is not recursive and procedures may call back in here.
 */
#include "platform/window.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/debug_output.h"
#include "platform/gl_context.h"
#include "platform/window_internal.h"

namespace platform {

// Freed when it leaves the registry; the SDL window is not freed with it and needs its own
// SDL_DestroyWindow.
struct WindowRecordC {
  SDL_Window* sdl = nullptr;
  std::uint32_t sdl_id = 0;
  WindowProc procedure = nullptr;
  void* user_data = nullptr;
  WindowHandle parent = nullptr;
  std::string title;
  // Hides the window from find_window, though it stays a valid handle.
  bool quiet = false;
};

namespace {

// A static inside a function is built on first use, so this works even when called during the
// start-up of other globals.
std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Records are held by pointer, so a handle stays valid when the vector grows or closes a gap.
std::vector<std::unique_ptr<WindowRecordC>>& registry() {
  static std::vector<std::unique_ptr<WindowRecordC>> windows;
  return windows;
}

// SDL reads these attributes when it creates the window, so they must be set before
// SDL_CreateWindow.
void set_gl_attributes(const PixelFormatC& format) {
  // 32 colour bits ask for 8 of alpha, 24 for none.
  const int alpha = format.colour_bits >= 32 ? 8 : 0;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, alpha);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, std::max(0, format.depth_bits));
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, std::max(0, format.stencil_bits));
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.double_buffer ? 1 : 0);
  // Fixed-function drawing needs a compatibility context, never a core one.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
}

}  // namespace

namespace detail {

SDL_Window* sdl_window(WindowHandle window) {
  // is_window takes the registry mutex, so a caller that already holds it would deadlock.
  return is_window(window) ? window->sdl : nullptr;
}

WindowHandle find_window(std::uint32_t sdl_window_id) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  for (const auto& record : registry()) {
    // A quiet window is answered like an unknown id.
    if (record->sdl_id == sdl_window_id) return record->quiet ? nullptr : record.get();
  }
  return nullptr;
}

WindowProc window_procedure(WindowHandle window) {
  if (!is_window(window)) return nullptr;
  return window->procedure;
}

}  // namespace detail

bool init_video() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  // Ctrl+C ends the program as usual; the message layer turns window closes into messages itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The extension loader is built for GLX: stay on the X11 driver unless told otherwise.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // The hints above are read during this call and would come too late after it.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  debug_outputf("video refused: %s\n", SDL_GetError());
  return false;
}

WindowHandle create_window(const WindowDescC& desc) {
  if (!init_video()) return nullptr;
  Uint32 flags = 0;
  if ((desc.flags & WINDOW_HIDDEN) != 0)
    flags |= SDL_WINDOW_HIDDEN;
  else
    flags |= SDL_WINDOW_SHOWN;
  if ((desc.flags & WINDOW_BORDERLESS) != 0) flags |= SDL_WINDOW_BORDERLESS;
  if ((desc.flags & WINDOW_RESIZABLE) != 0) flags |= SDL_WINDOW_RESIZABLE;
  if ((desc.flags & WINDOW_FULLSCREEN) != 0) flags |= SDL_WINDOW_FULLSCREEN;
  if ((desc.flags & WINDOW_ALWAYS_ON_TOP) != 0) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if ((desc.flags & WINDOW_OPENGL) != 0) {
    flags |= SDL_WINDOW_OPENGL;
    set_gl_attributes(desc.pixel_format);
  }
  // Sizes below 1 are raised to 1.
  SDL_Window* sdl =
      SDL_CreateWindow(desc.title.c_str(), desc.x, desc.y, std::max(1, desc.width), std::max(1, desc.height), flags);
  if (sdl == nullptr) {
    debug_outputf("window refused: %s\n", SDL_GetError());
    return nullptr;
  }

  auto record = std::make_unique<WindowRecordC>();
  record->sdl = sdl;
  record->sdl_id = SDL_GetWindowID(sdl);
  // Never null from here on, so MSG_CREATE and MSG_DESTROY are sent without a check.
  record->procedure = desc.procedure != nullptr ? desc.procedure : &default_window_proc;
  record->parent = desc.parent;
  record->title = desc.title;
  record->quiet = (desc.flags & WINDOW_QUIET) != 0;
  // Taken before the move below empties record; the address itself does not change.
  WindowHandle handle = record.get();
  {
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry().push_back(std::move(record));
  }
  // The window is registered by now and the lock released, so the procedure can already use its
  // handle.
  const std::intptr_t answer =
      handle->procedure(handle, MSG_CREATE, 0, reinterpret_cast<std::intptr_t>(desc.create_param));
  // An answer of -1 refuses the window: it is unregistered and destroyed without a MSG_DESTROY.
  if (answer == -1) {
    {
      std::lock_guard<std::mutex> lock(registry_mutex());
      auto& windows = registry();
      windows.erase(
          std::remove_if(windows.begin(), windows.end(), [handle](const auto& r) { return r.get() == handle; }),
          windows.end());
    }
    SDL_DestroyWindow(sdl);
    return nullptr;
  }
  return handle;
}

void destroy_window(WindowHandle window) {
  if (!is_window(window)) return;
  // Sent while the handle is still registered, so the procedure can read its user data or size one
  // last time.
  window->procedure(window, MSG_DESTROY, 0, 0);
  std::unique_ptr<WindowRecordC> record;
  {
    std::lock_guard<std::mutex> lock(registry_mutex());
    auto& windows = registry();
    auto it = std::find_if(windows.begin(), windows.end(), [window](const auto& r) { return r.get() == window; });
    if (it == windows.end()) return;  // destroyed from inside its own MSG_DESTROY
    // Moving the record out keeps it alive for SDL_DestroyWindow below, while is_window already
    // answers false.
    record = std::move(*it);
    windows.erase(it);
    for (auto& other : windows) {
      // Children are not destroyed with their parent; they only lose the link, which would
      // otherwise dangle.
      if (other->parent == window) other->parent = nullptr;
    }
  }
  detail::drop_messages_of(window);
  // Released first, so that no GL context stays current on a window about to vanish.
  if (current_window() == window) make_current(nullptr, nullptr);
  SDL_DestroyWindow(record->sdl);
}

// Compares addresses without following the pointer, so a handle whose record is already freed may
// be passed.
bool is_window(WindowHandle window) {
  if (window == nullptr) return false;
  std::lock_guard<std::mutex> lock(registry_mutex());
  for (const auto& record : registry()) {
    if (record.get() == window) return true;
  }
  return false;
}

bool is_quiet_window(WindowHandle window) {
  return is_window(window) && window->quiet;
}

int live_window_count() {
  std::lock_guard<std::mutex> lock(registry_mutex());
  // Hidden and quiet windows count too.
  return static_cast<int>(registry().size());
}

void set_window_user_data(WindowHandle window, void* data) {
  if (is_window(window)) window->user_data = data;
}

void* get_window_user_data(WindowHandle window) {
  return is_window(window) ? window->user_data : nullptr;
}

WindowHandle get_window_parent(WindowHandle window) {
  return is_window(window) ? window->parent : nullptr;
}

std::string get_window_title(WindowHandle window) {
  SDL_Window* sdl = detail::sdl_window(window);
  return sdl != nullptr ? std::string(SDL_GetWindowTitle(sdl)) : std::string();
}

bool get_client_size(WindowHandle window, int& width, int& height) {
  SDL_Window* sdl = detail::sdl_window(window);
  if (sdl == nullptr) return false;
  // On high-density displays a GL window can have more pixels than its size in window units; the
  // drawable size is the one that suits a viewport.
  if ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL) != 0)
    SDL_GL_GetDrawableSize(sdl, &width, &height);
  else
    SDL_GetWindowSize(sdl, &width, &height);
  return true;
}

bool get_window_rect(WindowHandle window, int& x, int& y, int& width, int& height) {
  SDL_Window* sdl = detail::sdl_window(window);
  if (sdl == nullptr) return false;
  SDL_GetWindowPosition(sdl, &x, &y);
  SDL_GetWindowSize(sdl, &width, &height);
  return true;
}

void move_window(WindowHandle window, int x, int y, int width, int height) {
  SDL_Window* sdl = detail::sdl_window(window);
  if (sdl == nullptr) return;
  SDL_SetWindowPosition(sdl, x, y);
  // SDL sizes leave out the border and title bar, here as in get_window_rect.
  SDL_SetWindowSize(sdl, std::max(1, width), std::max(1, height));
}

void show_window(WindowHandle window, bool show) {
  SDL_Window* sdl = detail::sdl_window(window);
  if (sdl == nullptr) return;
  if (show)
    SDL_ShowWindow(sdl);
  else
    SDL_HideWindow(sdl);
}

void raise_window(WindowHandle window) {
  SDL_Window* sdl = detail::sdl_window(window);
  if (sdl != nullptr) SDL_RaiseWindow(sdl);
}

void set_window_bordered(WindowHandle window, bool bordered) {
  SDL_Window* sdl = detail::sdl_window(window);
  if (sdl != nullptr) SDL_SetWindowBordered(sdl, bordered ? SDL_TRUE : SDL_FALSE);
}

void set_window_always_on_top(WindowHandle window, bool on_top) {
  SDL_Window* sdl = detail::sdl_window(window);
  if (sdl != nullptr) SDL_SetWindowAlwaysOnTop(sdl, on_top ? SDL_TRUE : SDL_FALSE);
}

// Keeps a balance of shows and hides, and the cursor is visible while it is 0 or more. Two hides
// give -2, one show then gives -1 and the cursor stays hidden, and a second show gives 0 and
// brings it back.
int show_cursor(bool show) {
  static int count = 0;
  count += show ? 1 : -1;
  // Before video starts only the count changes; the next call after that applies the whole
  // balance.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return count;
}

}  // namespace platform
