/*
 * Draws off screen and, in copy mode, keeps the last flushed frame in a texture. init needs a
 * device with a render context; it creates the surface first and then a texture of the size the
 * surface really has. activate makes the surface current for drawing, flush copies the picture,
 * and bind_texture offers it to an OpenGL device. The state is 1 until init succeeds, and
 * release_surface, shared by a repeated init and the destructor, puts it back to 1.
 */
#include "device_opengl/opengl_buffer.h"

#include <GL/glew.h>

#include "device_opengl/gl_error_log.h"
#include "device_opengl/opengl_device.h"
#include "device_opengl/opengl_viewport.h"
#include "platform/gl_context.h"
#include "platform/offscreen.h"

namespace {

void set_texture_parameters() {
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Only level 0 is ever given, so the filter must not use mipmaps; GL's default one would leave
  // the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

}  // namespace

OpenGLBufferC::OpenGLBufferC(OpenGLDeviceC* device) : m_device(device), m_viewport(new OpenGLViewportC()) {
  set_state(1);
}

OpenGLBufferC::~OpenGLBufferC() {
  release_surface();
}

ReleasableObjectC* OpenGLBufferC::create() {
  return new OpenGLBufferC();
}

ClassIdC OpenGLBufferC::get_class_id() const {
  return CLASS_OPENGL_GRAPHICSBUFFER;
}

const char* OpenGLBufferC::get_name() const {
  return "OpenGLBuffer";
}

DeviceInterfaceC* OpenGLBufferC::query_interface(const SuperClassIdC& role) {
  if (role == SuperClassIdC(SUPERCLASS_VIEWPORT)) return m_viewport.get();
  return nullptr;
}

void OpenGLBufferC::set_device(DeviceDriverC* device) {
  // A driver of another class casts to null, which makes the next init fail.
  m_device = dynamic_cast<OpenGLDeviceC*>(device);
}

bool OpenGLBufferC::init(int mode, int width, int height) {
  // Set first, so that each early return below leaves the state at 1.
  set_state(1);
  if (m_device == nullptr || m_device->get_render_context() == nullptr) return false;
  release_surface();
  m_device->activate();
  if (!platform::load_gl_extensions()) return false;

  m_surface = platform::OffscreenSurfaceC::create(m_device->get_render_context(), width, height);
  if (m_surface == nullptr) return false;

  // The real size is read back and used for the viewport, the texture and the later copies,
  // whatever size was asked for.
  const int real_width = m_surface->width();
  const int real_height = m_surface->height();
  if (real_width != 0 && real_height != 0) {
    m_viewport->set_dimension(0, 0, real_width, real_height);
    if (mode == MODE_COPY_TO_TEXTURE) {
      platform::SavedCurrentC saved;
      glBindTexture(GL_TEXTURE_2D, 0);
      glBindTexture(GL_TEXTURE_1D, 0);
      m_surface->make_current();
      glGenTextures(1, &m_texture);
      glBindTexture(GL_TEXTURE_2D, m_texture);
      set_texture_parameters();
      // The null pointer only reserves storage, which flush fills; GL_RGB and GL_FLOAT would
      // describe source pixels, and there are none here.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_viewport->get_width(), m_viewport->get_height(), 0, GL_RGB, GL_FLOAT,
                   nullptr);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
  }
  log_gl_error("OpenGLBufferC::init() [done]");
  m_mode = mode;
  set_state(0);
  return true;
}

void OpenGLBufferC::flush() {
  if (m_surface == nullptr) return;
  glFlush();
  if (m_mode == MODE_COPY_TO_TEXTURE && m_texture != 0) {
    glBindTexture(GL_TEXTURE_2D, m_texture);
    log_gl_error("OpenGLBufferC::flush() [bind]");
    // Reads from the current framebuffer, so this surface must still be current from activate.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, m_viewport->get_width(), m_viewport->get_height());
    log_gl_error("OpenGLBufferC::flush() [copy]");
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

void OpenGLBufferC::bind_texture(DeviceInterfaceC* device, uint32_t) {
  // A null device, another driver's device or a buffer without a texture leaves the current
  // binding as it was.
  if (device == nullptr || device->get_class_id() != CLASS_OPENGL_DEVICEDRIVER || m_texture == 0) return;
  log_gl_error("OpenGLBufferC::bind_texture [has tex ID]");
  glBindTexture(GL_TEXTURE_2D, m_texture);
  log_gl_error("OpenGLBufferC::bind_texture [bind]");
  set_texture_parameters();
}

void OpenGLBufferC::read_pixels(int kind, void* destination) {
  if (m_surface == nullptr || destination == nullptr) return;
  // Depth is read as one float per pixel and the other kinds as bytes, so RGBA and depth both need
  // width * height * 4 bytes at the destination.
  GLenum format = 0;
  GLenum type = GL_UNSIGNED_BYTE;
  switch (kind) {
    case PIXELS_RGB:
      format = GL_RGB;
      break;
    case PIXELS_RGBA:
      format = GL_RGBA;
      break;
    case PIXELS_ALPHA:
      format = GL_ALPHA;
      break;
    case PIXELS_DEPTH:
      format = GL_DEPTH_COMPONENT;
      type = GL_FLOAT;
      break;
    case PIXELS_STENCIL:
      format = GL_STENCIL_INDEX;
      break;
    default:
      return;
  }
  GLint read_buffer = 0;
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  // The picture lives in the framebuffer object's colour attachment, not in a front buffer.
  glReadBuffer(m_surface->colour_read_buffer());
  // Rows are packed without gaps: at GL's default alignment of 4, an RGB row of 3 pixels would
  // take 12 bytes instead of 9.
  glPixelStorei(GL_PACK_SWAP_BYTES, 0);
  glPixelStorei(GL_PACK_LSB_FIRST, 0);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, m_viewport->get_width(), m_viewport->get_height(), format, type, destination);
  glReadBuffer(static_cast<GLenum>(read_buffer));
}

void OpenGLBufferC::activate() {
  if (m_surface == nullptr) return;
  // Bindings belong to a context, so this clears them in the one being left, before the surface's
  // own becomes current.
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindTexture(GL_TEXTURE_1D, 0);
  m_surface->make_current();
  // A framebuffer object is never lost, unlike the surfaces a display-mode change destroys.
  glViewport(0, 0, m_viewport->get_width(), m_viewport->get_height());
  m_viewport->apply();
}

void OpenGLBufferC::release_surface() {
  if (m_surface != nullptr && m_texture != 0) {
    // Delete the texture while a context of its share group is current, or it would stay behind.
    platform::SavedCurrentC saved;
    if (m_surface->make_current()) glDeleteTextures(1, &m_texture);
  }
  // Zeroed even if the surface couldn't be made current, so that no later call uses the old name.
  m_texture = 0;
  m_surface.reset();
  set_state(1);
}
