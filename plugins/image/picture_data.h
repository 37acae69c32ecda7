#pragma once
// What both picture importers keep and do: the stored file bytes, the decoded
// and power-of-two pixel buffer, the GL texture, their document chunks, the
// decode at load, texture upload and binding, and the description line.
//
// Ownership: buffers and the texture are shared between an importer and the
// undo copies made from it (restore shares them); each is freed, and the
// texture deleted, when the last holder lets go of it. A kept pixel buffer
// holds its bytes of the process's picture memory budget while it lives.
//
// Bounds: stored files of more than PICTURE_MAX_FILE_BYTES, pictures past the
// decoders' limits, pictures whose buffer does not fit in what is left of the
// budget, and memory that cannot be had all refuse the picture (a load gives
// PICTURE_DECODE_FAILED). Refusals for size, budget and memory are reported on
// the debug output with the file name.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugins/image/decoded_picture.h"
#include "plugins/image/gl_texture.h"
#include "plugins/image/picture_memory_budget.h"

class ChunkReaderC;
class ChunkWriterC;
class DeviceListC;

// The format decoder of an importer: stored bytes to a decoded picture. It asks
// the gate before it decodes the pixels.
using PictureDecoderT =
    std::function<bool(const uint8_t* bytes, size_t size, const PictureSizeGateT& gate, DecodedPictureC& picture)>;

// Storage chunks of the importers.
constexpr uint32_t PICTURE_CHUNK_NAME = 0x1000;
constexpr uint32_t PICTURE_CHUNK_LOADED = 0x2000;
constexpr uint32_t PICTURE_CHUNK_BYTES = 0x3000;
constexpr uint32_t PICTURE_CHUNK_VERSION = 1;
// Load result when the stored bytes cannot be decoded.
constexpr int PICTURE_DECODE_FAILED = 6;
// Largest file the importers take in.
constexpr size_t PICTURE_MAX_FILE_BYTES = size_t{256} << 20;

class PictureDataC {
 public:
  // Reads the chunks of an importer's file entry and decodes the bytes:
  // the reader's last result (1 at the end of the entry), 6 when stored bytes
  // do not decode or the picture is refused (see Bounds), 5 when a stored size
  // is larger than its chunk, or the reader's code of a failed read. An entry
  // saved without bytes and with its loaded flag clear loads as an empty picture.
  int load(ChunkReaderC* reader, const PictureDecoderT& decoder);
  // Writes name, loaded flag and (when loaded) the bytes; 0 or the writer's code.
  int save(ChunkWriterC* writer) const;
  // Reads a file from disk: the signature, when given, must open the file and
  // is not stored. Replaces the name and drops texture and bytes first.
  bool load_file(const char* path, const uint8_t* signature, size_t signature_length, const PictureDecoderT& decoder);
  // The same from the bytes of a file already in memory (the authoring tools'
  // way of importing pictures they made themselves).
  bool load_memory(const char* name, const uint8_t* data, size_t size, const uint8_t* signature,
                   size_t signature_length, const PictureDecoderT& decoder);
  // Decodes the stored bytes into the pixel buffer, brought to powers of two.
  bool decode(const PictureDecoderT& decoder);

  // Takes every field of the other, sharing its buffers and texture.
  void share_from(const PictureDataC& other);

  // Texture operations on the current GL context (see the importers).
  void initialize(int32_t reason, DeviceListC* devices);
  void upload_texture();
  void bind_texture(uint32_t flags);
  uint32_t bind_texture_name(bool* uploaded);
  void delete_texture();

  // "%s %dx%dx%d | %.2fKB | %.2fKB | %dx%d" (without the bits when short_form),
  // or "error loading file" when not loaded; into a buffer of 256 bytes. The bits
  // are the file's bits per pixel, the kilobytes those of the file and the texture.
  void format_info(char* buffer, size_t capacity, const char* format_name, bool short_form,
                   int32_t file_bits_per_pixel) const;

  const std::string& get_file_name() const { return m_file_name; }
  bool is_loaded() const { return m_loaded; }
  uint32_t get_file_size() const { return m_file_size; }
  const uint8_t* get_file_bytes() const { return m_file_bytes ? m_file_bytes->data() : nullptr; }
  int32_t get_width() const { return m_width; }
  int32_t get_height() const { return m_height; }
  int32_t get_decoded_width() const { return m_decoded_width; }
  int32_t get_decoded_height() const { return m_decoded_height; }
  int32_t get_bytes_per_pixel() const { return m_bytes_per_pixel; }
  // Bits per pixel of the file's samples: more than bytes per pixel x 8 when
  // they were deeper than the 8 bits they were brought to.
  int32_t get_file_bits_per_pixel() const { return m_file_bits_per_pixel; }
  const uint8_t* get_pixels() const { return m_pixels ? m_pixels->bytes.data() : nullptr; }
  uint32_t get_texture() const { return m_texture ? m_texture->get() : 0; }

 private:
  // A pixel buffer and its bytes of the budget.
  struct KeptPixelsC {
    std::vector<uint8_t> bytes;
    PictureMemoryChargeC charge;
  };

  void free_file_bytes();
  void free_pixels();
  int read_bytes_chunk(ChunkReaderC* reader);
  bool decode_within_bounds(const PictureDecoderT& decoder);
  // A line on the debug output: the picture, by file name, and why it was refused.
  void report_refusal(const char* reason) const;
  void report_over_budget(const PictureMemoryBudgetC& budget) const;

  std::shared_ptr<const std::vector<uint8_t>> m_file_bytes;
  uint32_t m_file_size = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  std::shared_ptr<const KeptPixelsC> m_pixels;
  int32_t m_bytes_per_pixel = 0;
  int32_t m_file_bits_per_pixel = 0;
  int32_t m_decoded_width = 0;
  int32_t m_decoded_height = 0;
  std::string m_file_name;
  std::shared_ptr<GlTextureNameC> m_texture;
  bool m_loaded = false;
};
