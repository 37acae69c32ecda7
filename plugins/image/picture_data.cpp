/*
 * Turns a picture file from disk, memory or a document into stored bytes, a power-of-two pixel
 * buffer and a GL texture. load and load_memory put the file bytes in place and then run decode;
 * save and upload_texture go by m_loaded. Decoding meets the process-wide budget twice: the gate
 * asks for room before pixels are made, then a charge is taken and kept with the buffer. A load
 * only drops the texture; a new one is made by initialize, upload_texture or the next bind.
 */
#include "plugins/image/picture_data.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/device/device_interface.h"
#include "core/device/device_list.h"
#include "core/document/chunk_io.h"
#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/registry/class_id.h"
#include "platform/debug_output.h"
#include "plugins/image/power_of_two.h"

namespace {

constexpr size_t kNameCapacity = 255;

// Closes the file on each way out of read_whole_file, exceptions included. unique_ptr does not
// call it for a null pointer, so a failed fopen needs no care here.
struct FileCloserC {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Whole content of a file, at most PICTURE_MAX_FILE_BYTES; false on any
// failure, memory that cannot be had included.
bool read_whole_file(const char* path, std::vector<uint8_t>& content) {
  const std::unique_ptr<std::FILE, FileCloserC> file(std::fopen(path, "rb"));
  if (!file) return false;
  content.clear();
  uint8_t block[65536];
  try {
    for (;;) {
      const size_t n = std::fread(block, 1, sizeof(block), file.get());
      if (n > 0) {
        // Tested before the insert, so the content never grows past the limit: a file of exactly
        // 256 MB passes, one byte more fails.
        if (content.size() + n > PICTURE_MAX_FILE_BYTES) return false;
        content.insert(content.end(), block, block + n);
      }
      // A short block means the end of the file or a read error, and ferror tells them apart. An
      // empty file succeeds with empty content.
      if (n < sizeof(block)) return std::ferror(file.get()) == 0;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Bytes of the pixel buffer a picture of that size keeps once both of its
// sides are brought to powers of two.
size_t kept_pixel_bytes(int32_t width, int32_t height, int32_t bytes_per_pixel) {
  // The sides are widened to size_t before they are multiplied. The result must stay equal to the
  // size of the buffer decode_within_bounds keeps, because the budget is charged by this figure.
  return static_cast<size_t>(round_to_power_of_two(width)) * static_cast<size_t>(round_to_power_of_two(height)) *
         static_cast<size_t>(bytes_per_pixel);
}

}  // namespace

void PictureDataC::free_file_bytes() {
  m_file_bytes.reset();
  m_file_size = 0;
}

void PictureDataC::free_pixels() {
  // Lets go of this object's hold only: an undo copy that shares the buffer keeps it alive, along
  // with its budget charge.
  m_pixels.reset();
  m_width = m_height = m_bytes_per_pixel = m_file_bits_per_pixel = 0;
  m_decoded_width = m_decoded_height = 0;
}

void PictureDataC::report_refusal(const char* reason) const {
  platform::debug_outputf("Picture '%s' left out: %s.\n", m_file_name.c_str(), reason);
}

void PictureDataC::report_over_budget(const PictureMemoryBudgetC& budget) const {
  // The shift turns bytes into whole megabytes: the default limit of 1073741824 prints as 1024.
  const std::string reason =
      "the pictures would hold more than " + std::to_string(budget.get_limit() >> 20) + " MB of memory";
  report_refusal(reason.c_str());
}

// Reads a 32-bit length and then that many bytes into a new buffer. Members change only after the
// whole read has succeeded, so a failure leaves m_file_bytes and m_file_size as they were.
int PictureDataC::read_bytes_chunk(ChunkReaderC* reader) {
  uint32_t size = 0;
  int r = reader->read_u32(size);
  if (r != CHUNK_OK) return r;
  // The 4 below is the length field just read. Chunks shorter than that are turned away first,
  // since chunk_size - 4 would wrap to a huge number; a chunk of 104 bytes can hold at most 100
  // bytes of file.
  const uint32_t chunk_size = reader->get_chunk_size();
  // The bytes must lie inside the chunk and inside the data: a larger stored size is refused.
  if (chunk_size < 4 || size > chunk_size - 4) return CHUNK_READ_ERROR;
  const uint64_t position = reader->get_position();
  const uint64_t total = reader->get_size();
  // Compares with what is left instead of adding to the position, so nothing can wrap. At position
  // 90 of 100, a size of 10 passes and 11 is refused.
  if (position > total || size > total - position) return CHUNK_READ_ERROR;
  // Files the importers would not take from disk are not taken from a document
  // either; the reader moves past them when the chunk closes.
  if (size > PICTURE_MAX_FILE_BYTES) {
    report_refusal("its file is larger than 256 MB");
    return PICTURE_DECODE_FAILED;
  }
  std::shared_ptr<std::vector<uint8_t>> bytes;
  try {
    bytes = std::make_shared<std::vector<uint8_t>>(size);
  } catch (const std::bad_alloc&) {
    report_refusal("not enough memory for its file");
    return PICTURE_DECODE_FAILED;
  }
  // With size 0 there is nothing to read; an empty buffer is still stored, and decode refuses it
  // later.
  if (size > 0) {
    r = reader->read(bytes->data(), size);
    if (r != CHUNK_OK) return r;
  }
  m_file_bytes = std::move(bytes);
  m_file_size = size;
  return CHUNK_OK;
}

// Collects the chunks first and decodes once after the walk, so the bytes chunk may come before or
// after the name and the flag.
int PictureDataC::load(ChunkReaderC* reader, const PictureDecoderT& decoder) {
  free_file_bytes();
  m_loaded = false;
  delete_texture();
  const int last = chunk_io::walk_chunks(reader, [&](uint32_t id, uint32_t version) -> int {
    // Chunks of another version are answered with CHUNK_OK and change no field, just like unknown
    // ids below.
    if (version != PICTURE_CHUNK_VERSION) return CHUNK_OK;
    switch (id) {
      case PICTURE_CHUNK_NAME:
        return chunk_io::read_text(reader, &m_file_name, kNameCapacity);
      case PICTURE_CHUNK_LOADED: {
        uint8_t loaded = 0;
        const int r = reader->read_u8(loaded);
        if (r == CHUNK_OK) m_loaded = loaded != 0;
        return r;
      }
      case PICTURE_CHUNK_BYTES:
        return read_bytes_chunk(reader);
      default:
        return CHUNK_OK;
    }
  });
  // CHUNK_END is the normal end of the entry, so it counts as success and is passed on to the
  // caller.
  if (last != CHUNK_OK && last != CHUNK_END) return last;
  // Freed before decoding, so that the old buffer's charge, unless an undo copy shares it, is back
  // in the budget when the new picture asks for room.
  free_pixels();
  // A picture that failed to load was saved without bytes: keep it empty.
  if (!m_file_bytes && !m_loaded) return last;
  // Bytes alone are enough to get here: with a stored flag of 0 but bytes present, the picture is
  // decoded and then marked loaded.
  if (!decode(decoder)) return PICTURE_DECODE_FAILED;
  m_loaded = true;
  return last;
}

// Each step runs only while r is CHUNK_WRITE_OK, so the first error stops the writing and is the
// code returned.
int PictureDataC::save(ChunkWriterC* writer) const {
  int r = writer->begin_chunk(PICTURE_CHUNK_NAME, PICTURE_CHUNK_VERSION);
  if (r == CHUNK_WRITE_OK) r = writer->write_name(m_file_name.c_str());
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  if (r == CHUNK_WRITE_OK) r = writer->begin_chunk(PICTURE_CHUNK_LOADED, PICTURE_CHUNK_VERSION);
  if (r == CHUNK_WRITE_OK) r = writer->write_u8(m_loaded ? 1 : 0);
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  if (r != CHUNK_WRITE_OK || !m_loaded) return r;
  r = writer->begin_chunk(PICTURE_CHUNK_BYTES, PICTURE_CHUNK_VERSION);
  // The length precedes the bytes, as read_bytes_chunk expects; a 100-byte file makes 104 bytes of
  // chunk content.
  if (r == CHUNK_WRITE_OK) r = writer->write_u32(m_file_size);
  if (r == CHUNK_WRITE_OK && m_file_size > 0) r = writer->write(m_file_bytes->data(), m_file_size);
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  return r;
}

bool PictureDataC::load_file(const char* path, const uint8_t* signature, size_t signature_length,
                             const PictureDecoderT& decoder) {
  std::vector<uint8_t> content;
  if (path == nullptr || !read_whole_file(path, content)) {
    // Null data makes load_memory take the new name, clear the old picture and fail, so an
    // unreadable file does not leave the former picture in place.
    load_memory(path, nullptr, 0, signature, signature_length, decoder);
    return false;
  }
  return load_memory(path, content.data(), content.size(), signature, signature_length, decoder);
}

bool PictureDataC::load_memory(const char* name, const uint8_t* data, size_t size, const uint8_t* signature,
                               size_t signature_length, const PictureDecoderT& decoder) {
  m_file_name = name != nullptr ? name : "";
  // Cleared before the first check, so each failing return below leaves the picture marked as not
  // loaded.
  m_loaded = false;
  delete_texture();
  free_file_bytes();
  free_pixels();
  if (data == nullptr || size > PICTURE_MAX_FILE_BYTES) return false;
  std::vector<uint8_t> content;
  try {
    content.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (signature != nullptr) {
    // The length is tested first, which keeps memcmp from reading past the end of short content.
    if (content.size() < signature_length || std::memcmp(content.data(), signature, signature_length) != 0) {
      return false;
    }
    // Only what follows the signature is stored: an 8-byte signature on a 1000-byte file leaves
    // 992 bytes. A file loaded back from a document is therefore not checked for it.
    content.erase(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(signature_length));
  }
  // The cast loses nothing, as the size was held to 256 MB above.
  m_file_size = static_cast<uint32_t>(content.size());
  m_file_bytes = std::make_shared<const std::vector<uint8_t>>(std::move(content));
  // After a failed decode the file bytes stay, but m_loaded is false, so save does not write them.
  if (!decode(decoder)) return false;
  m_loaded = true;
  return true;
}

// Handles a lack of memory in the decoder or in the buffers made here in one place. On any refusal
// the earlier pixels and sizes are cleared as well, so the sizes never describe a buffer that is
// gone.
bool PictureDataC::decode(const PictureDecoderT& decoder) {
  try {
    if (decode_within_bounds(decoder)) return true;
  } catch (const std::bad_alloc&) {
    report_refusal("not enough memory for its pixels");
  }
  free_pixels();
  return false;
}

// Works on locals and sets the members only at the end, once no check or allocation can fail any
// more.
bool PictureDataC::decode_within_bounds(const PictureDecoderT& decoder) {
  if (!m_file_bytes || m_file_bytes->empty()) return false;
  PictureMemoryBudgetC& budget = PictureMemoryBudgetC::process();
  // Asked before the pixels are decoded, so a picture past the budget costs no decoding.
  bool over_budget = false;
  // The decoder calls this with the picture's size. The answer is kept in over_budget, so that a
  // refusal for lack of room can be told from a broken file and reported.
  const PictureSizeGateT gate = [&](int32_t width, int32_t height, int32_t bytes_per_pixel) {
    over_budget = !budget.has_room(kept_pixel_bytes(width, height, bytes_per_pixel));
    return !over_budget;
  };
  DecodedPictureC picture;
  const bool decoded = decoder(m_file_bytes->data(), m_file_bytes->size(), gate, picture);
  // The decoder's success is not enough: the buffer must hold exactly width x height x bytes per
  // pixel, because later steps read it by those sizes. A 10x10 picture of 3 bytes per pixel must
  // bring 300 bytes.
  if (!decoded || over_budget ||
      !picture_size_fits(static_cast<uint64_t>(picture.width), static_cast<uint64_t>(picture.height),
                         static_cast<uint64_t>(picture.bytes_per_pixel)) ||
      picture.pixels.size() !=
          static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * picture.bytes_per_pixel) {
    if (over_budget) report_over_budget(budget);
    return false;
  }
  // Rounding can change both sides, so the new size is held to the limits again.
  const int32_t rounded_width = round_to_power_of_two(picture.width);
  const int32_t rounded_height = round_to_power_of_two(picture.height);
  if (!picture_size_fits(static_cast<uint64_t>(rounded_width), static_cast<uint64_t>(rounded_height),
                         static_cast<uint64_t>(picture.bytes_per_pixel))) {
    return false;
  }
  auto kept = std::make_shared<KeptPixelsC>();
  // The gate only asked for room; this takes it, and another holder may have used it up meanwhile.
  // The charge lives in kept, so an exception from the allocation below gives it back.
  kept->charge = budget.take(kept_pixel_bytes(picture.width, picture.height, picture.bytes_per_pixel));
  if (!kept->charge.is_held()) {
    report_over_budget(budget);
    return false;
  }
  // With both sides already powers of two, the decoder's buffer is moved in without a copy.
  if (rounded_width == picture.width && rounded_height == picture.height) {
    kept->bytes = std::move(picture.pixels);
  } else {
    kept->bytes.assign(
        static_cast<size_t>(rounded_width) * static_cast<size_t>(rounded_height) * picture.bytes_per_pixel, 0);
    resample_image(picture.bytes_per_pixel * 8, picture.pixels.data(), picture.width, picture.height,
                   kept->bytes.data(), rounded_width, rounded_height);
  }
  m_decoded_width = picture.width;
  m_decoded_height = picture.height;
  m_bytes_per_pixel = picture.bytes_per_pixel;
  // When the decoder gives no file depth, that of the decoded pixels stands in: 3 bytes per pixel
  // give 24 bits.
  m_file_bits_per_pixel = picture.file_bits_per_pixel > 0 ? picture.file_bits_per_pixel : picture.bytes_per_pixel * 8;
  m_width = rounded_width;
  m_height = rounded_height;
  m_pixels = std::move(kept);
  return true;
}

void PictureDataC::share_from(const PictureDataC& other) {
  // Assignment copies the shared pointers, not what they point to. A later load or texture
  // deletion on one side replaces only that side's pointers.
  if (&other != this) *this = other;
}

void PictureDataC::initialize(int32_t reason, DeviceListC* devices) {
  if (devices == nullptr) return;
  DeviceInterfaceC* device = devices->find_by_class(CLASS_OPENGL_DEVICEDRIVER);
  if (device == nullptr) return;
  // Dropped here because upload_texture returns early when nothing is loaded and would then leave
  // the old texture held. In other cases a loaded picture's upload replaces it.
  if (reason == 2 && device->get_state() == 2) delete_texture();
  upload_texture();
}

void PictureDataC::upload_texture() {
  if (!m_loaded) return;
  const uint32_t name = upload_picture_texture(get_pixels(), m_width, m_height, m_bytes_per_pixel);
  // Without a name (no current context) there is no texture: the next bind tries again.
  m_texture = name != 0 ? std::make_shared<GlTextureNameC>(name) : nullptr;
}

void PictureDataC::bind_texture(uint32_t flags) {
  enable_2d_texturing();
  if (m_texture) {
    bind_texture_with_flags(m_texture->get(), flags);
    return;
  }
  upload_texture();
  // Without a texture (not loaded) unbind, so no settings land on another texture.
  if (m_texture) {
    bind_texture_with_flags(m_texture->get(), flags);
  } else {
    bind_2d_texture(0);
  }
}

uint32_t PictureDataC::bind_texture_name(bool* uploaded) {
  enable_2d_texturing();
  bool did_upload = false;
  if (m_texture) {
    bind_2d_texture(m_texture->get());
  } else {
    upload_texture();
    did_upload = true;
  }
  // Tells that an upload was tried, not that it worked; a returned name of 0 means there is no
  // texture.
  if (uploaded != nullptr) *uploaded = did_upload;
  return get_texture();
}

void PictureDataC::delete_texture() {
  m_texture.reset();
}

void PictureDataC::format_info(char* buffer, size_t capacity, const char* format_name, bool short_form,
                               int32_t file_bits_per_pixel) const {
  if (buffer == nullptr || capacity == 0) return;
  if (!m_loaded) {
    std::snprintf(buffer, capacity, "%s", "error loading file");
    return;
  }
  const double file_kb = static_cast<double>(m_file_size) / 1024.0;
  // Multiplied in 64 bits before narrowing. A 512x256 buffer at 4 bytes per pixel is 524288 bytes
  // and prints as 512.00KB.
  const int32_t texture_bytes = static_cast<int32_t>(static_cast<int64_t>(m_bytes_per_pixel) * m_width * m_height);
  const double texture_kb = static_cast<double>(texture_bytes) / 1024.0;
  if (short_form) {
    // The first size is the picture as decoded, the last that of the kept buffer; they differ when
    // the picture was resampled. snprintf cuts the line to the capacity and ends it with a zero.
    std::snprintf(buffer, capacity, "%s %dx%d | %.2fKB | %.2fKB | %dx%d", format_name, m_decoded_width,
                  m_decoded_height, file_kb, texture_kb, m_width, m_height);
  } else {
    std::snprintf(buffer, capacity, "%s %dx%dx%d | %.2fKB | %.2fKB | %dx%d", format_name, m_decoded_width,
                  m_decoded_height, file_bits_per_pixel, file_kb, texture_kb, m_width, m_height);
  }
}
