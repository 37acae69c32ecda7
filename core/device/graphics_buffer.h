#pragma once

#include <cstdint>

#include "core/device/device_interface.h"

class DeviceDriverC;

// A device's off-screen drawing surface.
class GraphicsBufferC : public DeviceInterfaceC {
 public:
  // init modes
  static constexpr int MODE_COPY_TO_TEXTURE = 1;

  // read_pixels kinds
  static constexpr int PIXELS_RGB = 1;
  static constexpr int PIXELS_RGBA = 2;
  static constexpr int PIXELS_ALPHA = 3;
  static constexpr int PIXELS_DEPTH = 4;  // floats
  static constexpr int PIXELS_STENCIL = 5;

  SuperClassIdC get_super_class_id() const override;
  bool is_driver() const override { return false; }
  DeviceInterfaceC* query_interface(const SuperClassIdC& role) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  // The owning device.
  virtual void set_device(DeviceDriverC* device) = 0;
  // Mode 1 copies every flushed frame into a texture.
  virtual bool init(int mode, int width, int height) = 0;
  virtual void flush() = 0;
  virtual void bind_texture(DeviceInterfaceC* device, uint32_t flags) = 0;
  virtual void read_pixels(int kind, void* destination) = 0;
};
