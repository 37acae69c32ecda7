/*
 * Wraps three C libraries behind functions that take a picture and return its bytes. libpng and
 * libjpeg report errors by a long jump, so their calls sit in separate body functions that own
 * nothing needing a destructor, while vectors live in the callers outside the jump. OpenJPEG
 * returns status values instead and writes through callbacks into a growing buffer with a
 * position. In all three, library objects are released before the result is returned, and partial
 * output is dropped.
 */
#pragma once
// Encoding pictures to PNG, JPEG and JPEG-2000 in memory through the encoder
// side of libpng, libjpeg and OpenJPEG. Header-only so that tests can use it too.
// Every encoder answers the file bytes, or an empty vector on failure.

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pictures {

// A PNG to write. Samples are given as the file stores them: rows top row
// first, 16-bit samples big-endian, palette indices one byte each (bit depth 8).
struct PngPictureC {
  int width = 0;
  int height = 0;
  int colour_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  bool interlaced = false;
  // Must hold at least the row length times the height, also for an interlaced picture, which is
  // given as whole rows and not as passes.
  std::vector<uint8_t> samples;
  std::vector<png_color> palette;
  std::vector<uint8_t> transparency;  // tRNS alpha per palette entry
};

namespace detail {

// Passed to libpng as its I/O pointer. The picture and the output are borrowed from encode_png;
// the row pointers are kept here because a jump out of the body would skip the destructor of a
// local vector.
struct PngWriteStateC {
  const PngPictureC* picture = nullptr;
  std::vector<uint8_t>* out = nullptr;
  std::vector<png_bytep> rows;
};

inline void png_write_to_vector(png_structp png, png_bytep data, png_size_t count) {
  auto* state = static_cast<PngWriteStateC*>(png_get_io_ptr(png));
  state->out->insert(state->out->end(), data, data + count);
}

// Memory needs no flush, but a null callback would make libpng fall back on its own, which treats
// the I/O pointer as a FILE.
inline void png_flush_nothing(png_structp) {}

inline void png_write_body(png_structp png, png_infop info, PngWriteStateC* state) {
  const PngPictureC& picture = *state->picture;
  png_set_write_fn(png, state, png_write_to_vector, png_flush_nothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
               picture.bit_depth, picture.colour_type, picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!picture.palette.empty()) {
    png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
  }
  if (!picture.transparency.empty()) {
    png_set_tRNS(png, info, picture.transparency.data(), static_cast<int>(picture.transparency.size()), nullptr);
  }
  png_write_info(png, info);
  // The length follows from the header set above: 10 RGB pixels of 8 bits take 30 bytes, RGBA 40.
  // png_error does not return, so no row pointer below can reach past the samples.
  const size_t pitch = png_get_rowbytes(png, info);
  if (picture.samples.size() < pitch * static_cast<size_t>(picture.height)) png_error(png, "too few samples");
  state->rows.resize(static_cast<size_t>(picture.height));
  for (int r = 0; r < picture.height; ++r) {
    state->rows[static_cast<size_t>(r)] =
        const_cast<png_bytep>(picture.samples.data()) + static_cast<size_t>(r) * pitch;
  }
  // libpng runs the Adam7 passes itself here, which is why pointers to all rows must be ready at
  // once.
  png_write_image(png, state->rows.data());
  png_write_end(png, info);
}

// Returns true only if the body ran to its end. The setjmp has to be in a function that is still
// active while the body runs, so it stays here.
inline bool png_write_run(PngWriteStateC* state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  volatile bool ok = false;
  // An error in the body comes back here with a nonzero value, skips the block and leaves ok
  // false; both ways then reach the destroy call.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_write_body(png, info, state);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return ok;
}

struct JpegErrorC {
  // Must stay the first member: libjpeg knows only a pointer to the manager, and the error handler
  // casts it back to the whole struct.
  jpeg_error_mgr manager;
  jmp_buf recovery;
};

// Replaces the default handler, which would end the process. libjpeg requires that it does not
// return, hence the jump.
inline void jpeg_encode_error(j_common_ptr info) {
  longjmp(reinterpret_cast<JpegErrorC*>(info->err)->recovery, 1);
}

inline void jpeg_encode_body(jpeg_compress_struct* info, const uint8_t* samples, int width, int height, int components,
                             int quality, unsigned char** buffer, unsigned long* size) {
  // With a null buffer, libjpeg allocates the memory itself and sets buffer and size on finishing;
  // the caller frees it.
  jpeg_mem_dest(info, buffer, size);
  info->image_width = static_cast<JDIMENSION>(width);
  info->image_height = static_cast<JDIMENSION>(height);
  info->input_components = components;
  info->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input colour space, so that is set first; the quality comes after,
  // or the defaults would overwrite it.
  jpeg_set_defaults(info);
  jpeg_set_quality(info, quality, TRUE);
  jpeg_start_compress(info, TRUE);
  const size_t pitch = static_cast<size_t>(width) * static_cast<size_t>(components);
  // libjpeg advances next_scanline with each row written, which both picks the next row and ends
  // the loop.
  while (info->next_scanline < info->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples + info->next_scanline * pitch);
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
}

// The position is kept apart from the size so that the encoder can go back and overwrite earlier
// bytes.
struct J2kOutputC {
  std::vector<uint8_t> bytes;
  size_t position = 0;
};

inline OPJ_SIZE_T j2k_write(void* data, OPJ_SIZE_T count, void* user) {
  auto* out = static_cast<J2kOutputC*>(user);
  // Grows only past the end: with 100 bytes, 20 written at 40 replace old ones, while 20 at 90
  // make it 110.
  if (out->position + count > out->bytes.size()) out->bytes.resize(out->position + count);
  std::memcpy(out->bytes.data() + out->position, data, count);
  out->position += count;
  return count;
}

inline OPJ_OFF_T j2k_skip(OPJ_OFF_T count, void* user) {
  auto* out = static_cast<J2kOutputC*>(user);
  // A step back past the start is refused and the position stays: -12 from position 10 returns -1.
  // A step past the end fills the gap with zeros.
  if (count < 0 && static_cast<size_t>(-count) > out->position) return -1;
  out->position = static_cast<size_t>(static_cast<OPJ_OFF_T>(out->position) + count);
  if (out->position > out->bytes.size()) out->bytes.resize(out->position);
  return count;
}

inline OPJ_BOOL j2k_seek(OPJ_OFF_T offset, void* user) {
  auto* out = static_cast<J2kOutputC*>(user);
  if (offset < 0) return OPJ_FALSE;
  out->position = static_cast<size_t>(offset);
  if (out->position > out->bytes.size()) out->bytes.resize(out->position);
  return OPJ_TRUE;
}

// Drops the library's messages; failure shows in the return values.
inline void j2k_quiet(const char*, void*) {}

}  // namespace detail

inline std::vector<uint8_t> encode_png(const PngPictureC& picture) {
  std::vector<uint8_t> out;
  detail::PngWriteStateC state;
  state.picture = &picture;
  state.out = &out;
  // An error can strike after the header has been written, so the partial bytes are cleared.
  if (!detail::png_write_run(&state)) out.clear();
  return out;
}

// Samples: rows top row first, 1 (gray) or 3 (RGB) bytes per pixel.
inline std::vector<uint8_t> encode_jpeg(const std::vector<uint8_t>& samples, int width, int height, int components,
                                        int quality = 90) {
  std::vector<uint8_t> out;
  // The size_t cast comes first, so the product is not computed in int. 100 x 50 RGB needs 15000
  // bytes; extra ones are ignored.
  if (width <= 0 || height <= 0 || (components != 1 && components != 3) ||
      samples.size() < static_cast<size_t>(width) * height * components) {
    return out;
  }
  jpeg_compress_struct info;
  detail::JpegErrorC error;
  info.err = jpeg_std_error(&error.manager);
  // Has to follow jpeg_std_error, which fills in every handler.
  error.manager.error_exit = detail::jpeg_encode_error;
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  volatile bool ok = false;
  if (setjmp(error.recovery) == 0) {
    detail::jpeg_encode_body(&info, samples.data(), width, height, components, quality, &buffer, &size);
    ok = true;
  }
  jpeg_destroy_compress(&info);
  // The bytes are copied out, since the buffer comes from malloc and a vector cannot take it over.
  if (ok && buffer != nullptr) out.assign(buffer, buffer + size);
  free(buffer);
  return out;
}

// A JPEG-2000 picture to write: one plane of samples per component (rows top
// row first), all of the picture's size unless a component is subsampled.
struct Jpeg2000PictureC {
  int width = 0;
  int height = 0;
  int precision = 8;
  bool jp2 = true;  // a JP2 file; false gives a bare J2K code stream
  OPJ_COLOR_SPACE colour_space = OPJ_CLRSPC_SRGB;
  std::vector<std::vector<int32_t>> planes;
  std::vector<int> subsampling;  // per component, 1 when empty
};

inline std::vector<uint8_t> encode_jpeg2000(const Jpeg2000PictureC& picture) {
  std::vector<uint8_t> result;
  const size_t n = picture.planes.size();
  if (n == 0 || picture.width <= 0 || picture.height <= 0) return result;
  std::vector<opj_image_cmptparm_t> params(n);
  for (size_t k = 0; k < n; ++k) {
    // Components without an entry count as full size; a given factor must be at least 1, as it
    // divides below.
    const int d = k < picture.subsampling.size() ? picture.subsampling[k] : 1;
    opj_image_cmptparm_t& p = params[k];
    std::memset(&p, 0, sizeof(p));
    p.dx = static_cast<OPJ_UINT32>(d);
    p.dy = static_cast<OPJ_UINT32>(d);
    // Rounds up so that the last partial column has a sample: width 5 with factor 2 gives 3.
    p.w = static_cast<OPJ_UINT32>((picture.width + d - 1) / d);
    p.h = static_cast<OPJ_UINT32>((picture.height + d - 1) / d);
    p.prec = static_cast<OPJ_UINT32>(picture.precision);
    p.sgnd = 0;
    // Keeps the copy below within the plane; no image exists yet, so returning leaks nothing.
    if (picture.planes[k].size() < static_cast<size_t>(p.w) * p.h) return result;
  }
  opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(n), params.data(), picture.colour_space);
  if (image == nullptr) return result;
  image->x0 = 0;
  image->y0 = 0;
  // The image area is given in full picture size, also when components are subsampled.
  image->x1 = static_cast<OPJ_UINT32>(picture.width);
  image->y1 = static_cast<OPJ_UINT32>(picture.height);
  for (size_t k = 0; k < n; ++k) {
    std::memcpy(image->comps[k].data, picture.planes[k].data(),
                static_cast<size_t>(params[k].w) * params[k].h * sizeof(OPJ_INT32));
  }
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.tcp_rates[0] = 0;  // lossless
  parameters.cp_disto_alloc = 1;
  int smallest = picture.width < picture.height ? picture.width : picture.height;
  // Each further level halves the picture, up to 6 levels and while the shorter side keeps at
  // least 4 samples: 256 gives 6, 10 gives 2 (5 fits, 2 does not).
  int resolutions = 1;
  while (resolutions < 6 && (smallest >> resolutions) >= 4) ++resolutions;
  parameters.numresolution = resolutions;
  // The colour transform combines the first three planes sample by sample, so they must be equal
  // in size; a subsampling list turns it off.
  if (n >= 3 && picture.colour_space == OPJ_CLRSPC_SRGB && picture.subsampling.empty()) parameters.tcp_mct = 1;

  opj_codec_t* codec = opj_create_compress(picture.jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  detail::J2kOutputC output;
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  bool ok = codec != nullptr && stream != nullptr;
  if (ok) {
    opj_set_info_handler(codec, detail::j2k_quiet, nullptr);
    opj_set_warning_handler(codec, detail::j2k_quiet, nullptr);
    opj_set_error_handler(codec, detail::j2k_quiet, nullptr);
    // The null free function leaves the output with this function, so it must outlive the stream.
    opj_stream_set_user_data(stream, &output, nullptr);
    opj_stream_set_write_function(stream, detail::j2k_write);
    opj_stream_set_skip_function(stream, detail::j2k_skip);
    opj_stream_set_seek_function(stream, detail::j2k_seek);
    // The steps must run in this order, and the first failure stops the rest.
    ok = opj_setup_encoder(codec, &parameters, image) && opj_start_compress(codec, image, stream) &&
         opj_encode(codec, stream) && opj_end_compress(codec, stream);
  }
  // Either one may have been created without the other, so each is checked by itself.
  if (stream != nullptr) opj_stream_destroy(stream);
  if (codec != nullptr) opj_destroy_codec(codec);
  opj_image_destroy(image);
  if (ok) result = std::move(output.bytes);
  return result;
}

}  // namespace pictures
