#pragma once
// GL rendering contexts on windows made with WINDOW_OPENGL. Contexts are compatibility-profile
// contexts with the window's pixel format (32-bit colour, depth 24, stencil 8, double buffer by
// default). Contexts created with a share context share display lists and textures with it.
// Ownership: the creator deletes a context with delete_gl_context.

#include "platform/window.h"

namespace platform {

struct GlContextRecordC;
using GlContextHandle = GlContextRecordC*;

// Creates a context for drawing into `window`. With `share` it shares lists and textures with that
// context (share is made current on the window for the creation). The new context is current on the
// window afterwards. Null on failure.
GlContextHandle create_gl_context(WindowHandle window, GlContextHandle share);

// Deletes the context; when it is current, nothing is current afterwards.
void delete_gl_context(GlContextHandle context);

// Makes `context` current on `window`; make_current(nullptr, nullptr) makes nothing current.
// Nothing is made current first, so a context made current outside this layer never confuses it.
bool make_current(WindowHandle window, GlContextHandle context);

GlContextHandle current_context();
WindowHandle current_window();

// Presents the back buffer of a double-buffered window.
void swap_buffers(WindowHandle window);

// Sets how many vertical retraces a swap waits for (0 none, 1 each frame, -1 late
// frames tear instead of waiting); -1 falls back to 1 where it is not offered.
// Failure is ignored.
void set_swap_interval(int interval);

// Loads the GL extension entry points with the current context (once per process); true when loaded.
bool load_gl_extensions();

// The context and window current at construction are current again at destruction.
class SavedCurrentC {
 public:
  SavedCurrentC();
  ~SavedCurrentC();
  SavedCurrentC(const SavedCurrentC&) = delete;
  SavedCurrentC& operator=(const SavedCurrentC&) = delete;

  // Forget the saved context (when it has been deleted meanwhile).
  void forget_if(GlContextHandle context);

 private:
  WindowHandle m_window;
  GlContextHandle m_context;
};

}  // namespace platform
