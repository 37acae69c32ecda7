/*
 * Puts the importer interface in front of a PictureDataC, which does the storing, decoding and
 * texture work. A format class supplies decode_stored_bytes, which load, load_file and
 * import_memory pass on, and may supply a signature, which only the latter two use. Pictures do
 * not change with time, so evaluate_at does nothing and the time methods answer constants.
 */
#include "plugins/image/picture_importer.h"

void PictureImporterC::copy(const EditableC*) {}

void PictureImporterC::restore(EditableC* source) {
  const auto* other = dynamic_cast<const PictureImporterC*>(source);
  // A null source or one of another kind fails the cast and leaves this importer unchanged.
  if (other != nullptr) m_data.share_from(other->m_data);
}

PictureDecoderT PictureImporterC::decoder() {
  // The lambda holds a bare this, so it must not outlive the importer; PictureDataC uses it only
  // during the call and does not store it.
  return [this](const uint8_t* bytes, size_t size, const PictureSizeGateT& gate, DecodedPictureC& picture) {
    return decode_stored_bytes(bytes, size, gate, picture);
  };
}

int PictureImporterC::save(ChunkWriterC* writer) {
  return m_data.save(writer);
}

int PictureImporterC::load(ChunkReaderC* reader) {
  return m_data.load(reader, decoder());
}

const char* PictureImporterC::get_filename() const {
  // Points into the stored name, so it is good only until a load or restore replaces that name.
  return m_data.get_file_name().c_str();
}

bool PictureImporterC::load_file(const char* file_name, void*) {
  size_t length = 0;
  const uint8_t* signature = get_file_signature(&length);
  return m_data.load_file(file_name, signature, length, decoder());
}

bool PictureImporterC::import_memory(const char* file_name, const uint8_t* data, size_t size) {
  size_t length = 0;
  const uint8_t* signature = get_file_signature(&length);
  return m_data.load_memory(file_name, data, size, signature, length, decoder());
}

const uint8_t* PictureImporterC::get_file_signature(size_t* length) const {
  // A null signature makes load_memory skip the check and store the file whole.
  if (length != nullptr) *length = 0;
  return nullptr;
}

void PictureImporterC::initialize(int reason, DeviceListC* devices, TimeBaseC*) {
  m_data.initialize(reason, devices);
}

void PictureImporterC::evaluate_at(std::int32_t, DeviceListC*, TimeBaseC*) {}

std::int32_t PictureImporterC::get_duration(TimeBaseC*) {
  return -1;
}

float PictureImporterC::get_start_time(TimeBaseC*) {
  return 0.0f;
}

float PictureImporterC::get_end_time(TimeBaseC*) {
  return 0.0f;
}

ClassIdC PictureImporterC::get_preferred_effect() const {
  return PICTURE_PREFERRED_EFFECT;
}

float PictureImporterC::get_width() {
  // The size before rounding to powers of two; get_pixel_width and get_pixel_height describe the
  // buffer that get_pixels returns.
  return static_cast<float>(m_data.get_decoded_width());
}

float PictureImporterC::get_height() {
  return static_cast<float>(m_data.get_decoded_height());
}

std::int32_t PictureImporterC::get_pixel_width() {
  return m_data.get_width();
}

std::int32_t PictureImporterC::get_pixel_height() {
  return m_data.get_height();
}

std::int32_t PictureImporterC::get_pixel_pitch() {
  // Counted in pixels, with rows back to back: 256 pixels of 24 bits make a step of 768 bytes.
  return m_data.get_width();
}

std::int32_t PictureImporterC::get_pixel_bits() {
  return m_data.get_bytes_per_pixel() * 8;
}

const std::uint8_t* PictureImporterC::get_pixels() {
  return m_data.get_pixels();
}

void PictureImporterC::bind_texture(DeviceInterfaceC*, std::uint32_t flags) {
  m_data.bind_texture(flags);
}

uint32_t PictureImporterC::bind_texture_name(DeviceInterfaceC*, bool* uploaded) {
  return m_data.bind_texture_name(uploaded);
}

void PictureImporterC::delete_texture() {
  m_data.delete_texture();
}
