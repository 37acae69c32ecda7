#pragma once
// The picture importers' own layer over the image importable base: two texture
// operations that bind the picture by its GL texture name.

#include <cstdint>

#include "core/device/device_driver.h"  // callers pass their device driver as the device interface
#include "core/document/image_importable.h"

class GLTextureImporterC : public ImageImportableC {
 public:
  GLTextureImporterC() = default;
  explicit GLTextureImporterC(EditableC* source) : ImageImportableC(source) {}

  // Makes the picture the current 2D texture, uploading it first when it has
  // no texture yet (*uploaded tells whether that happened). Filters and wrap
  // modes are left as they are. Answers the texture name (0 when not loaded).
  virtual uint32_t bind_texture_name(DeviceInterfaceC* device, bool* uploaded) = 0;
  // Deletes the GL texture when there is one and forgets its name.
  virtual void delete_texture() = 0;

 protected:
  ~GLTextureImporterC() override = default;
};
