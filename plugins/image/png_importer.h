#pragma once
// Imports PNG pictures into a document and offers them to effects as textures.
// The document stores the file without its 8-byte signature.

#include "plugins/image/picture_importer.h"
#include "plugins/image/png_decoder.h"

inline const ClassIdC CLASS_PNG_IMPORTER{0x66600003, 0x10};
constexpr const char PNG_IMPORTER_NAME[] = "KVR PNG Image";

class PngImporterC : public PictureImporterC {
 public:
  PngImporterC() = default;
  // An undo copy linked to its source.
  explicit PngImporterC(EditableC* source) : PictureImporterC(source) {}

  PngImporterC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void restore(EditableC* source) override;

  ClassIdC get_class_id() const override;
  const char* get_class_name() const override;
  // The description line, in a buffer shared by all PNG importers.
  const char* get_info() override;

  // The file's declared bit depth and colour type.
  int32_t get_bit_depth() const { return m_header.bit_depth; }
  int32_t get_colour_type() const { return m_header.colour_type; }

 protected:
  ~PngImporterC() override = default;
  bool decode_stored_bytes(const uint8_t* bytes, size_t size, const PictureSizeGateT& gate,
                           DecodedPictureC& picture) override;
  const uint8_t* get_file_signature(size_t* length) const override;

 private:
  PngHeaderC m_header;
};

// Colour-format name of a PNG colour type: "GRAY", "RGB", "PAL", "GRAYA", "RGBA" or "?".
const char* png_colour_format_name(int32_t colour_type);
