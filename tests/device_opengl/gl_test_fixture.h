#pragma once
// Real devices on the virtual display for the GL tests of this folder.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "core/document/releasable_object.h"
#include "core/values/bbox2.h"
#include "device_opengl/opengl_device.h"
#include "device_opengl/opengl_viewport.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace gltest {

using DevicePtr = ReleasablePtr<OpenGLDeviceC>;

// A windowed device over a layout of the given size, initialised; null when that fails.
inline DevicePtr make_device(int width, int height, int mode = DeviceDriverC::MODE_WINDOWED) {
  DevicePtr device(new OpenGLDeviceC());
  const BBox2C layout(Vector2C(0, 0), Vector2C(static_cast<float>(width), static_cast<float>(height)));
  device->get_viewport()->set_view_rect(layout);
  device->get_viewport()->set_layout_rect(layout);
  if (!device->init(nullptr, nullptr, 123, mode, width, height, 0, nullptr)) return nullptr;
  return device;
}

// The RGBA bytes of one pixel of the current read buffer.
inline std::array<int, 4> read_pixel(int x, int y) {
  std::array<std::uint8_t, 4> rgba{};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// Takes messages of the window, translating and dispatching each as the play loop does, until
// `wanted` is taken or `limit` passes without it. True when it was taken.
inline bool pump_until(platform::WindowHandle window, std::uint32_t wanted, int limit = 200) {
  for (int i = 0; i < limit; ++i) {
    platform::MessageC message;
    if (!platform::peek_message(message, window, true)) continue;
    platform::translate_message(message);
    platform::dispatch_message(message);
    if (message.message == wanted) return true;
  }
  return false;
}

}  // namespace gltest
