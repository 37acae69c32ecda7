/*
 * Tells JPEG from JPEG-2000 by the bytes themselves and hands them to the matching decoder. To the
 * shared picture importer this class adds an identity, a description line and decode_stored_bytes,
 * through which stored bytes reach decode_jpeg_picture.
 */
#include "plugins/image/jpg_importer.h"

#include "plugins/image/jpeg2000_decoder.h"
#include "plugins/image/jpeg_decoder.h"

bool decode_jpeg_picture(const uint8_t* bytes, size_t size, DecodedPictureC& picture, const PictureSizeGateT& gate) {
  if (is_jpeg_data(bytes, size)) return decode_jpeg(bytes, size, picture, gate);
  if (detect_jpeg2000(bytes, size) != Jpeg2000KindE::kNone) return decode_jpeg2000(bytes, size, picture, gate);
  // Neither format matched: the caller's picture is emptied, so pixels of an earlier decode cannot
  // be taken for this one's.
  picture = DecodedPictureC();
  return false;
}

const char* jpg_colour_format_name(int32_t bytes_per_pixel) {
  switch (bytes_per_pixel) {
    case 1:
      return "ALPHA";
    case 3:
      return "RGB";
    case 4:
      return "RGBA";
    default:
      return "?";
  }
}

JpgImporterC* JpgImporterC::create() {
  return new JpgImporterC();
}

EditableC* JpgImporterC::create_linked(EditableC* source) {
  return new JpgImporterC(source);
}

ClassIdC JpgImporterC::get_class_id() const {
  return CLASS_JPG_IMPORTER;
}

const char* JpgImporterC::get_class_name() const {
  return JPG_IMPORTER_NAME;
}

const char* JpgImporterC::get_info() {
  // Static, so the returned pointer stays valid after the call, but the next call on any importer
  // of this class overwrites the text.
  static char info[256];
  // Samples deeper than 8 bits were brought to 8; the line still gives the file's bits.
  m_data.format_info(info, sizeof(info), jpg_colour_format_name(m_data.get_bytes_per_pixel()), false,
                     m_data.get_file_bits_per_pixel());
  return info;
}

bool JpgImporterC::decode_stored_bytes(const uint8_t* bytes, size_t size, const PictureSizeGateT& gate,
                                       DecodedPictureC& picture) {
  return decode_jpeg_picture(bytes, size, picture, gate);
}
