/*
 * Provides a drawing surface that never appears on screen: a hidden window carries a GL context,
 * and drawing goes to a framebuffer object with its own colour and depth-stencil storage. create
 * builds the parts in order and gives up at the first failure, leaving the destructor to release
 * whatever exists. Both put the caller's current context back, so make_current must be called
 * before drawing into a new surface.
 */
#include "platform/offscreen.h"

#include <GL/glew.h>

#include <algorithm>

namespace platform {

int OffscreenSurfaceC::max_side() {
  if (current_context() == nullptr || !load_gl_extensions()) return 0;
  GLint texture = 0;
  GLint renderbuffer = 0;
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  // The smallest limit wins: 16384 for textures and renderbuffers with a 16384 x 8192 viewport
  // gives 8192. A query that fails leaves its 0, which makes create refuse every size.
  return std::max(0, std::min({texture, renderbuffer, viewport[0], viewport[1]}));
}

std::unique_ptr<OffscreenSurfaceC> OffscreenSurfaceC::create(GlContextHandle share, int width, int height) {
  if (width < 1 || height < 1) return nullptr;
  // Declared before surface so that it is destroyed after it: on an early return the half-built
  // surface is torn down first, then the caller's context returns.
  SavedCurrentC saved;
  std::unique_ptr<OffscreenSurfaceC> surface(new OffscreenSurfaceC());
  WindowDescC desc;
  desc.title = "offscreen";
  desc.flags = WINDOW_HIDDEN | WINDOW_BORDERLESS | WINDOW_OPENGL | WINDOW_QUIET;
  surface->m_window = create_window(desc);
  if (surface->m_window == nullptr) return nullptr;
  surface->m_context = create_gl_context(surface->m_window, share);
  if (surface->m_context == nullptr) return nullptr;
  if (!load_gl_extensions() || glGenFramebuffers == nullptr) return nullptr;
  const int limit = max_side();
  if (width > limit || height > limit) return nullptr;

  glGenRenderbuffers(1, &surface->m_colour);
  glBindRenderbuffer(GL_RENDERBUFFER, surface->m_colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenRenderbuffers(1, &surface->m_depth_stencil);
  glBindRenderbuffer(GL_RENDERBUFFER, surface->m_depth_stencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &surface->m_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, surface->m_framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->m_colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->m_depth_stencil);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->m_depth_stencil);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Running out of memory for the storage is reported as a GL error, so completeness alone isn't
  // enough.
  const bool allocated = glGetError() == GL_NO_ERROR;
  if (!complete || !allocated) return nullptr;
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  surface->m_width = width;
  surface->m_height = height;
  return surface;
}

OffscreenSurfaceC::~OffscreenSurfaceC() {
  SavedCurrentC saved;
  // If this surface is the current one, restoring it afterwards would use a deleted context.
  saved.forget_if(m_context);
  if (m_context != nullptr) {
    // Renderbuffers belong to the share group and would outlive this context while another shares
    // with it, so they are deleted explicitly, with the context current.
    if (platform::make_current(m_window, m_context) && glDeleteFramebuffers != nullptr) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      if (m_framebuffer != 0) glDeleteFramebuffers(1, &m_framebuffer);
      if (m_colour != 0) glDeleteRenderbuffers(1, &m_colour);
      if (m_depth_stencil != 0) glDeleteRenderbuffers(1, &m_depth_stencil);
    }
    platform::make_current(nullptr, nullptr);
    delete_gl_context(m_context);
  }
  destroy_window(m_window);
}

bool OffscreenSurfaceC::make_current() {
  return platform::make_current(m_window, m_context);
}

bool OffscreenSurfaceC::is_current() const {
  // The null test keeps a surface without a context from matching "nothing is current".
  return m_context != nullptr && current_context() == m_context;
}

unsigned OffscreenSurfaceC::colour_read_buffer() const {
  return GL_COLOR_ATTACHMENT0;
}

}  // namespace platform
