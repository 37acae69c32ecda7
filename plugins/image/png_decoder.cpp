/*
 * Decodes a PNG held in memory, minus its signature, into 8-bit pixels with the bottom row first.
 * read_png clears the result and fills one state object, run_png_read creates the libpng objects
 * and the recovery point, and read_png_body makes the decoding calls in the order libpng needs. An
 * error inside libpng jumps back to run_png_read, which frees the libpng objects on both paths. A
 * failed decode leaves an empty picture.
 */
#include "plugins/image/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace {

// Everything that must survive a jump out of libpng lives here, owned by the
// caller's frame, so no frame that libpng can jump over holds a destructor.
struct PngReadStateC {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  size_t position = 0;
  DecodedPictureC* picture = nullptr;
  PngHeaderC* header = nullptr;
  const PictureSizeGateT* gate = nullptr;
  std::vector<png_bytep> rows;
  bool size_refused = false;
};

void png_memory_read(png_structp png, png_bytep out, png_size_t count) {
  auto* state = static_cast<PngReadStateC*>(png_get_io_ptr(png));
  // position never exceeds size, so the subtraction cannot wrap, whereas position + count could.
  // png_error does not return, so the copy runs only when all the bytes are there.
  if (count > state->size - state->position) {
    png_error(png, "Read past the end of the stored picture.");
  }
  std::memcpy(out, state->bytes + state->position, count);
  state->position += count;
}

// Runs inside the recovery point: no locals with destructors.
bool read_png_body(png_structp png, png_infop info, png_infop end_info, PngReadStateC* state) {
  png_set_read_fn(png, state, png_memory_read);
  state->position = 0;
  // The stored bytes start after the signature, so libpng is told that 8 bytes are already
  // consumed and goes straight to the first chunk.
  png_set_sig_bytes(png, 8);
  // A side over the limit makes png_read_info fail through the jump, before anything is allocated
  // for pixels.
  png_set_user_limits(png, picture_limits::kMaxSide, picture_limits::kMaxSide);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colour_type = png_get_color_type(png, info);
  state->header->bit_depth = png_get_bit_depth(png, info);
  state->header->colour_type = colour_type;

  if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  if (colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  }
  // 16-bit samples become 8-bit ones: the texture upload takes bytes only.
  if (state->header->bit_depth == 16) png_set_scale_16(png);
  png_set_interlace_handling(png);
  // Must follow every transformation request: only then does the row size describe the output. For
  // 100 RGB pixels of 16 bits it drops from 600 bytes to 300.
  png_read_update_info(png, info);

  const size_t row_bytes = png_get_rowbytes(png, info);
  if (width == 0 || height == 0 || row_bytes == 0) return false;
  const size_t bytes_per_pixel = row_bytes / width;
  // The size is judged before the allocation, so a small file declaring huge sides costs no
  // memory. A row of 300 bytes for 100 pixels gives 3 bytes per pixel; a remainder is refused.
  if (row_bytes % width != 0 || !picture_size_fits(width, height, bytes_per_pixel) ||
      !gate_takes(*state->gate, width, height, bytes_per_pixel)) {
    state->size_refused = true;
    return false;
  }

  DecodedPictureC& picture = *state->picture;
  // Memory that cannot be had refuses the picture; nothing may throw through libpng.
  try {
    picture.pixels.assign(row_bytes * height, 0);
    state->rows.resize(height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  picture.bytes_per_pixel = static_cast<int32_t>(bytes_per_pixel);
  for (png_uint_32 r = 0; r < height; ++r) {
    // Rows arrive top first but are stored bottom first: with 4 rows of 300 bytes, row 0 goes to
    // offset 900 and row 3 to offset 0.
    state->rows[r] = picture.pixels.data() + static_cast<size_t>(height - 1 - r) * row_bytes;
  }
  png_read_image(png, state->rows.data());
  // Reads on to the end chunk, so a file cut off after its pixels still fails.
  png_read_end(png, end_info);
  return true;
}

bool run_png_read(PngReadStateC* state) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  png_infop end_info = png_create_info_struct(png);
  if (info == nullptr || end_info == nullptr) {
    png_destroy_read_struct(&png, info ? &info : nullptr, end_info ? &end_info : nullptr);
    return false;
  }
  // volatile keeps the value defined after the jump; it is then still false, as the assignment
  // never ran.
  volatile bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    ok = read_png_body(png, info, end_info, state);
  }
  png_destroy_read_struct(&png, &info, &end_info);
  return ok;
}

}  // namespace

bool read_png(const uint8_t* bytes, size_t size, DecodedPictureC& picture, PngHeaderC& header,
              const PictureSizeGateT& gate) {
  picture = DecodedPictureC();
  if (bytes == nullptr || size == 0) return false;
  PngReadStateC state;
  state.bytes = bytes;
  state.size = size;
  state.picture = &picture;
  state.header = &header;
  state.gate = &gate;
  const bool ok = run_png_read(&state);
  // Drops pixels and sides that a decode broken off halfway had already set.
  if (!ok) picture = DecodedPictureC();
  return ok;
}
