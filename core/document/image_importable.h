#pragma once
// Base of importers that yield a picture usable as a texture.

#include <cstdint>

#include "core/document/importable.h"

class DeviceInterfaceC;

class ImageImportableC : public ImportableC {
 public:
  // bind_texture flags
  static constexpr std::uint32_t TEXTURE_CLAMP = 0x10;   // otherwise repeat
  static constexpr std::uint32_t TEXTURE_LINEAR = 0x20;  // otherwise nearest

  ImageImportableC() = default;
  explicit ImageImportableC(EditableC* source) : ImportableC(source) {}

  // SUPERCLASS_IMAGEIMPORT.
  SuperClassIdC get_super_class_id() const override;

  // Size in layout units.
  virtual float get_width() = 0;
  virtual float get_height() = 0;
  // The stored pixel data.
  virtual std::int32_t get_pixel_width() = 0;
  virtual std::int32_t get_pixel_height() = 0;
  virtual std::int32_t get_pixel_pitch() = 0;  // pixels per row
  virtual std::int32_t get_pixel_bits() = 0;   // bits per pixel
  virtual const std::uint8_t* get_pixels() = 0;
  // Makes the picture the device's current 2D texture.
  virtual void bind_texture(DeviceInterfaceC* device, std::uint32_t flags) = 0;

 protected:
  ~ImageImportableC() override = default;
};
