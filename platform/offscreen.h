#pragma once
// An off-screen drawing surface: a framebuffer object (colour RGBA8, depth 24, stencil 8) inside a
// GL context of its own that shares lists and textures with a given context. The context lives on a
// hidden window of its own and keeps the framebuffer object bound, so everything drawn while the
// surface is current lands in the framebuffer object.
// Ownership: the creator owns the surface; destroying it deletes the framebuffer object, the context
// and the hidden window, and leaves current whatever was current before (nothing when it was the
// surface itself).

#include <memory>

#include "platform/gl_context.h"

namespace platform {

class OffscreenSurfaceC {
 public:
  // Null when the sizes are below 1 or above what GL allows, or when the context or the framebuffer
  // object cannot be made. Whatever was current before is current again afterwards.
  static std::unique_ptr<OffscreenSurfaceC> create(GlContextHandle share, int width, int height);

  ~OffscreenSurfaceC();
  OffscreenSurfaceC(const OffscreenSurfaceC&) = delete;
  OffscreenSurfaceC& operator=(const OffscreenSurfaceC&) = delete;

  bool make_current();
  bool is_current() const;
  int width() const { return m_width; }
  int height() const { return m_height; }
  GlContextHandle context() const { return m_context; }
  WindowHandle window() const { return m_window; }
  // The GL read buffer that holds the surface's pixels (the colour attachment).
  unsigned colour_read_buffer() const;

  // The largest side a surface may have in the current context (0 without one).
  static int max_side();

 private:
  OffscreenSurfaceC() = default;

  WindowHandle m_window = nullptr;
  GlContextHandle m_context = nullptr;
  unsigned m_framebuffer = 0;
  unsigned m_colour = 0;
  unsigned m_depth_stencil = 0;
  int m_width = 0;
  int m_height = 0;
};

}  // namespace platform
