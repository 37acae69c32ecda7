#pragma once

#include <cstdint>

#include "core/device/device_interface.h"

class ColorC;
class EvaluationContextC;
class GraphicsBufferC;

// The message a device window posts to itself on Esc or close; the play loop ends on it.
constexpr std::uint32_t DEVICE_STOP_MESSAGE = 0x806E;

// A device driver: a window with a drawing context and a frame cycle.
// Window and instance handles are opaque to the core.
class DeviceDriverC : public DeviceInterfaceC {
 public:
  // init modes
  static constexpr int MODE_CHILD = 1;
  static constexpr int MODE_WINDOWED = 2;
  static constexpr int MODE_FULLSCREEN = 3;
  static constexpr int MODE_CHILD_ALT = 4;

  // clear flags
  static constexpr uint32_t CLEAR_COLOR = 1;
  static constexpr uint32_t CLEAR_DEPTH = 2;
  static constexpr uint32_t CLEAR_STENCIL = 4;
  static constexpr uint32_t CLEAR_ALL = 15;

  SuperClassIdC get_super_class_id() const override;
  bool is_driver() const override { return true; }

  // Creates the device window and its drawing context; false on failure.
  virtual bool init(void* instance, void* parent_window, int window_id, int mode, int width, int height,
                    int bits_per_pixel, EvaluationContextC* context) = 0;
  virtual void destroy() = 0;
  // Presents the finished frame.
  virtual void flush() = 0;
  // Makes the device current and resets the viewport to the window.
  virtual void activate() = 0;
  // The window whose messages the player pumps.
  virtual void* get_window() = 0;
  virtual bool configure() = 0;
  // bits_per_pixel 0: the desktop's.
  virtual bool set_fullscreen(int width, int height, int bits_per_pixel) = 0;
  virtual bool set_windowed() = 0;
  virtual void clear(uint32_t flags, const ColorC* color, float depth, int stencil) = 0;
  virtual void begin_draw() = 0;
  virtual void end_draw() = 0;
  virtual void push_state() = 0;
  virtual void pop_state() = 0;
  virtual void set_size(int x, int y, int width, int height) = 0;
  // A new off-screen buffer; the caller owns it and releases it.
  virtual GraphicsBufferC* create_graphics_buffer() = 0;
  // Draws into the buffer from now on (null: the device); the previous target.
  virtual GraphicsBufferC* set_render_target(GraphicsBufferC* buffer) = 0;
};
