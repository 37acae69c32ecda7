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
  return std::max(0, std::min({texture, renderbuffer, viewport[0], viewport[1]}));
}

std::unique_ptr<OffscreenSurfaceC> OffscreenSurfaceC::create(GlContextHandle share, int width, int height) {
  if (width < 1 || height < 1) return nullptr;
  SavedCurrentC saved;
  std::unique_ptr<OffscreenSurfaceC> surface(new OffscreenSurfaceC());
  WindowDescC desc;
  desc.title = "offscreen";
  desc.flags = WINDOW_HIDDEN | WINDOW_BORDERLESS | WINDOW_OPENGL | WINDOW_QUIET;
  surface->window_ = create_window(desc);
  if (surface->window_ == nullptr) return nullptr;
  surface->context_ = create_gl_context(surface->window_, share);
  if (surface->context_ == nullptr) return nullptr;
  if (!load_gl_extensions() || glGenFramebuffers == nullptr) return nullptr;
  const int limit = max_side();
  if (width > limit || height > limit) return nullptr;

  glGenRenderbuffers(1, &surface->colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, surface->colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenRenderbuffers(1, &surface->depth_stencil_);
  glBindRenderbuffer(GL_RENDERBUFFER, surface->depth_stencil_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &surface->framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, surface->framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->colour_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depth_stencil_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->depth_stencil_);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  const bool allocated = glGetError() == GL_NO_ERROR;
  if (!complete || !allocated) return nullptr;
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  surface->width_ = width;
  surface->height_ = height;
  return surface;
}

OffscreenSurfaceC::~OffscreenSurfaceC() {
  SavedCurrentC saved;
  saved.forget_if(context_);
  if (context_ != nullptr) {
    if (platform::make_current(window_, context_) && glDeleteFramebuffers != nullptr) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
      if (colour_ != 0) glDeleteRenderbuffers(1, &colour_);
      if (depth_stencil_ != 0) glDeleteRenderbuffers(1, &depth_stencil_);
    }
    platform::make_current(nullptr, nullptr);
    delete_gl_context(context_);
  }
  destroy_window(window_);
}

bool OffscreenSurfaceC::make_current() { return platform::make_current(window_, context_); }

bool OffscreenSurfaceC::is_current() const {
  return context_ != nullptr && current_context() == context_;
}

unsigned OffscreenSurfaceC::colour_read_buffer() const { return GL_COLOR_ATTACHMENT0; }

}  // namespace platform
