/*
 * Creates, switches and deletes SDL GL contexts, and records which context and window are current.
 * Creating and switching write that record, and deleting clears it through make_current. The
 * record is a single pair for the process, not one per thread. SavedCurrentC copies the pair and
 * puts it back at the end of its scope.
 */
#include "platform/gl_context.h"

#include <GL/glew.h>

#include "platform/debug_output.h"
#include "platform/window_internal.h"

namespace platform {

namespace {

// A handle is the window system's own context pointer under an opaque type.
SDL_GLContext sdl_context(GlContextHandle handle) {
  return reinterpret_cast<SDL_GLContext>(handle);
}
GlContextHandle to_handle(SDL_GLContext context) {
  return reinterpret_cast<GlContextHandle>(context);
}

GlContextHandle& current_handle() {
  static GlContextHandle handle = nullptr;
  return handle;
}

WindowHandle& current_window_handle() {
  static WindowHandle handle = nullptr;
  return handle;
}

}  // namespace

GlContextHandle create_gl_context(WindowHandle window, GlContextHandle share) {
  SDL_Window* sdl = detail::sdl_window(window);
  if (sdl == nullptr) return nullptr;
  if (share != nullptr) {
    // SDL shares objects with whichever context is current at creation, so the share context has
    // to be current first.
    if (!make_current(window, share)) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  } else {
    make_current(nullptr, nullptr);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  }
  SDL_GLContext context = SDL_GL_CreateContext(sdl);
  // The attribute persists in SDL; left at 1, it would affect contexts created later.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  if (context == nullptr) {
    debug_outputf("GL context refused: %s\n", SDL_GetError());
    // The share context may still be current here. After a failure nothing is, and the caller's
    // earlier context is not restored.
    make_current(nullptr, nullptr);
    return nullptr;
  }
  // SDL makes a new context current on creation, so only the record needs updating.
  current_handle() = to_handle(context);
  current_window_handle() = window;
  return to_handle(context);
}

void delete_gl_context(GlContextHandle context) {
  if (context == nullptr) return;
  // Released first, so that the record does not keep the handle of a deleted context.
  if (current_handle() == context) make_current(nullptr, nullptr);
  SDL_GL_DeleteContext(sdl_context(context));
}

bool make_current(WindowHandle window, GlContextHandle context) {
  // SDL remembers what it made current and skips a call that looks the same: release first.
  SDL_GL_MakeCurrent(nullptr, nullptr);
  // Cleared before the attempt, so a failure below leaves no context current and the record says
  // so.
  current_handle() = nullptr;
  current_window_handle() = nullptr;
  if (context == nullptr) return true;
  SDL_Window* sdl = detail::sdl_window(window);
  if (sdl == nullptr) return false;
  if (SDL_GL_MakeCurrent(sdl, sdl_context(context)) != 0) return false;
  current_handle() = context;
  current_window_handle() = window;
  return true;
}

GlContextHandle current_context() {
  return current_handle();
}

WindowHandle current_window() {
  return current_window_handle();
}

void swap_buffers(WindowHandle window) {
  SDL_Window* sdl = detail::sdl_window(window);
  if (sdl != nullptr) SDL_GL_SwapWindow(sdl);
}

void set_swap_interval(int interval) {
  // A negative interval asks for adaptive sync, which drivers may refuse; -1 then falls back to 1,
  // plain vertical sync.
  if (SDL_GL_SetSwapInterval(interval) != 0 && interval < 0) SDL_GL_SetSwapInterval(1);
}

bool load_gl_extensions() {
  // Only success is remembered, so a call made before a context was current can be repeated.
  static bool loaded = false;
  if (loaded) return true;
  if (current_handle() == nullptr) return false;
  // Has to be set before glewInit, which reads it when deciding which entry points to load.
  glewExperimental = GL_TRUE;
  const GLenum result = glewInit();
  // GLEW_ERROR_NO_GLX_DISPLAY still leaves the entry points loaded.
  loaded = result == GLEW_OK || glGenFramebuffers != nullptr;
  glGetError();  // glewInit may leave an error behind
  return loaded;
}

SavedCurrentC::SavedCurrentC() : m_window(current_window()), m_context(current_context()) {}

SavedCurrentC::~SavedCurrentC() {
  // Nothing changed, so the release and rebind in make_current are spared.
  if (current_context() == m_context && current_window() == m_window) return;
  // The saved window may have been destroyed in the meantime; then nothing is left current.
  if (m_context != nullptr && is_window(m_window))
    make_current(m_window, m_context);
  else
    make_current(nullptr, nullptr);
}

// For a context deleted while it is saved here: without this, the destructor would try to make the
// dead handle current. Afterwards it releases whatever is current instead.
void SavedCurrentC::forget_if(GlContextHandle context) {
  if (m_context == context) {
    m_context = nullptr;
    m_window = nullptr;
  }
}

}  // namespace platform
