/*
 * Connects the PNG decoder to the general picture importer: the base class asks for the decoding
 * and the file signature through virtual methods. Each decode also fills m_header, from which the
 * description line later takes the file's colour type and depth.
 */
#include "plugins/image/png_importer.h"

namespace {
constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
}

const char* png_colour_format_name(int32_t colour_type) {
  switch (colour_type) {
    case 0:
      return "GRAY";
    case 2:
      return "RGB";
    case 3:
      return "PAL";
    case 4:
      return "GRAYA";
    case 6:
      return "RGBA";
    default:
      return "?";
  }
}

PngImporterC* PngImporterC::create() {
  return new PngImporterC();
}

EditableC* PngImporterC::create_linked(EditableC* source) {
  return new PngImporterC(source);
}

void PngImporterC::restore(EditableC* source) {
  PictureImporterC::restore(source);
  // A source of another class gets only the base restore and leaves the header as it was.
  const auto* other = dynamic_cast<const PngImporterC*>(source);
  if (other != nullptr) m_header = other->m_header;
}

ClassIdC PngImporterC::get_class_id() const {
  return CLASS_PNG_IMPORTER;
}

const char* PngImporterC::get_class_name() const {
  return PNG_IMPORTER_NAME;
}

const char* PngImporterC::get_info() {
  static char info[256];
  // 16-bit samples were scaled to 8 bits; the line still gives the file's own depth.
  const int32_t sample_bits = m_header.bit_depth == 16 ? 16 : 8;
  m_data.format_info(info, sizeof(info), png_colour_format_name(m_header.colour_type), m_header.colour_type == 3,
                     m_data.get_bytes_per_pixel() * sample_bits);
  return info;
}

bool PngImporterC::decode_stored_bytes(const uint8_t* bytes, size_t size, const PictureSizeGateT& gate,
                                       DecodedPictureC& picture) {
  // m_header is passed by reference, so a decode that fails after reading the header still changes
  // it.
  return read_png(bytes, size, picture, m_header, gate);
}

const uint8_t* PngImporterC::get_file_signature(size_t* length) const {
  if (length != nullptr) *length = sizeof(kPngSignature);
  return kPngSignature;
}
