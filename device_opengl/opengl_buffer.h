#pragma once
// The OpenGL device's off-screen render target: a framebuffer object in a GL context of its own that
// shares lists and textures with the device, its own viewport, and in mode 1 a texture into which
// every flushed frame is copied.
// Ownership: created by the device, owned by whoever asked for it; it owns its surface, context,
// viewport and texture.

#include <memory>

#include "core/device/graphics_buffer.h"
#include "core/document/releasable_object.h"

namespace platform {
class OffscreenSurfaceC;
}

class OpenGLDeviceC;
class OpenGLViewportC;

class OpenGLBufferC : public GraphicsBufferC {
 public:
  explicit OpenGLBufferC(OpenGLDeviceC* device = nullptr);

  ReleasableObjectC* create() override;
  ClassIdC get_class_id() const override;
  const char* get_name() const override;
  DeviceInterfaceC* query_interface(const SuperClassIdC& role) override;

  void set_device(DeviceDriverC* device) override;
  bool init(int mode, int width, int height) override;
  void flush() override;
  void bind_texture(DeviceInterfaceC* device, uint32_t flags) override;
  void read_pixels(int kind, void* destination) override;
  // Makes the buffer current for drawing, with its viewport's projection.
  void activate();

  unsigned get_texture() const { return m_texture; }
  int get_mode() const { return m_mode; }
  bool has_surface() const { return m_surface != nullptr; }
  OpenGLViewportC* get_viewport() const { return m_viewport.get(); }

 protected:
  ~OpenGLBufferC() override;

 private:
  // Gives up the surface, its context and the texture; state 1 afterwards.
  void release_surface();

  OpenGLDeviceC* m_device;
  ReleasablePtr<OpenGLViewportC> m_viewport;
  std::unique_ptr<platform::OffscreenSurfaceC> m_surface;
  int m_mode = 0;
  unsigned m_texture = 0;
};
