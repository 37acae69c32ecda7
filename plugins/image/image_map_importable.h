#pragma once
// Interface of importables that describe named rectangular areas of a picture
// (superclass SUPERCLASS_IMAGEMAP). No class of this program has that role;
// the Extended Image effect uses these operations when a document links one.

#include <cstdint>

#include "core/document/importable.h"

class ImageMapImportableC : public ImportableC {
 public:
  ImageMapImportableC() = default;
  explicit ImageMapImportableC(EditableC* source) : ImportableC(source) {}

  SuperClassIdC get_super_class_id() const override { return SUPERCLASS_IMAGEMAP; }

  // Number of areas.
  virtual uint16_t get_map_count() = 0;
  // Name of area i.
  virtual const char* get_map_name(int32_t index) = 0;
  // The four corner points of area i as pixel coordinates (x, y) of the
  // picture, in corner order 0 to 3: eight values.
  virtual void get_map_rect(uint16_t index, uint16_t* corners) = 0;

 protected:
  ~ImageMapImportableC() override = default;
};
