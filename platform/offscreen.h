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
  int width() const { return width_; }
  int height() const { return height_; }
  GlContextHandle context() const { return context_; }
  WindowHandle window() const { return window_; }
  // The GL read buffer that holds the surface's pixels (the colour attachment).
  unsigned colour_read_buffer() const;

  // The largest side a surface may have in the current context (0 without one).
  static int max_side();

 private:
  OffscreenSurfaceC() = default;

  WindowHandle window_ = nullptr;
  GlContextHandle context_ = nullptr;
  unsigned framebuffer_ = 0;
  unsigned colour_ = 0;
  unsigned depth_stencil_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace platform
