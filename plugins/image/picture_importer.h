#pragma once
// The importer behaviour that the PNG and the JPEG / JPEG-2000 importers share:
// stored file bytes, decode at load, power-of-two pixel buffer, texture upload
// and binding. A format supplies its decoder, its identity and its description.

#include <cstdint>

#include "core/document/gl_texture_importer.h"
#include "plugins/image/picture_data.h"

// Class of the effect that shows pictures by default (a class this program
// does not contain).
inline const ClassIdC PICTURE_PREFERRED_EFFECT{0x66600000, 0x10};

class PictureImporterC : public GLTextureImporterC {
 public:
  PictureImporterC() = default;
  explicit PictureImporterC(EditableC* source) : GLTextureImporterC(source) {}

  // An importer's data is not deep-copied.
  void copy(const EditableC* source) override;
  // Takes every field of the other importer, sharing its buffers and texture.
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  const char* get_filename() const override;
  bool load_file(const char* file_name, void* context) override;
  // load_file for a file already in memory, under the given file name.
  bool import_memory(const char* file_name, const uint8_t* data, size_t size);
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override;
  void evaluate_at(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) override;
  std::int32_t get_duration(TimeBaseC* time_base) override;
  float get_start_time(TimeBaseC* time_base) override;
  float get_end_time(TimeBaseC* time_base) override;
  ClassIdC get_preferred_effect() const override;

  float get_width() override;
  float get_height() override;
  std::int32_t get_pixel_width() override;
  std::int32_t get_pixel_height() override;
  std::int32_t get_pixel_pitch() override;
  std::int32_t get_pixel_bits() override;
  const std::uint8_t* get_pixels() override;
  void bind_texture(DeviceInterfaceC* device, std::uint32_t flags) override;

  uint32_t bind_texture_name(DeviceInterfaceC* device, bool* uploaded) override;
  void delete_texture() override;

  // The stored bytes and the buffers, for the format and for tests.
  const PictureDataC& get_picture_data() const { return m_data; }

 protected:
  ~PictureImporterC() override = default;

  // The format decoder over the stored bytes; it asks the gate before it
  // decodes the pixels.
  virtual bool decode_stored_bytes(const uint8_t* bytes, size_t size, const PictureSizeGateT& gate,
                                   DecodedPictureC& picture) = 0;
  // Bytes that must open a file on disk and are not stored (none by default).
  virtual const uint8_t* get_file_signature(size_t* length) const;

  PictureDataC m_data;

 private:
  PictureDecoderT decoder();
};
