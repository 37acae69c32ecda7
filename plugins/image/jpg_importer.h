#pragma once
// Imports JPEG and JPEG-2000 pictures into a document and offers them to
// effects as textures. The document stores the whole file; its format is
// recognised when it is decoded.

#include "plugins/image/picture_importer.h"

inline const ClassIdC CLASS_JPG_IMPORTER{0x66600004, 0x10};
constexpr const char JPG_IMPORTER_NAME[] = "KVR JPG Image";

class JpgImporterC : public PictureImporterC {
 public:
  JpgImporterC() = default;
  // An undo copy linked to its source.
  explicit JpgImporterC(EditableC* source) : PictureImporterC(source) {}

  JpgImporterC* create() override;
  EditableC* create_linked(EditableC* source) override;

  ClassIdC get_class_id() const override;
  const char* get_class_name() const override;
  // The description line, in a buffer shared by all JPEG importers.
  const char* get_info() override;

 protected:
  ~JpgImporterC() override = default;
  bool decode_stored_bytes(const uint8_t* bytes, size_t size, const PictureSizeGateT& gate,
                           DecodedPictureC& picture) override;
};

// Decodes a JPEG or JPEG-2000 file (JP2 or J2K), recognised by its content,
// into 8-bit sRGB pixels; bytes of neither format, and pictures the gate
// refuses, fail.
bool decode_jpeg_picture(const uint8_t* bytes, size_t size, DecodedPictureC& picture,
                         const PictureSizeGateT& gate = {});

// Colour-format name by bytes per pixel: "ALPHA", "RGB", "RGBA" or "?".
const char* jpg_colour_format_name(int32_t bytes_per_pixel);
