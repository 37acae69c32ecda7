#include "plugins/image/jpeg2000_decoder.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint8_t kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint8_t kJ2kStart[4] = {0xFF, 0x4F, 0xFF, 0x51};

struct MemoryStreamC {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  size_t position = 0;
};

OPJ_SIZE_T stream_read(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<MemoryStreamC*>(user);
  const size_t left = s->size - s->position;
  if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
  const size_t n = std::min(static_cast<size_t>(count), left);
  std::memcpy(buffer, s->bytes + s->position, n);
  s->position += n;
  return n;
}

OPJ_OFF_T stream_skip(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<MemoryStreamC*>(user);
  if (count < 0) {
    const size_t back = std::min(static_cast<size_t>(-count), s->position);
    s->position -= back;
    return -static_cast<OPJ_OFF_T>(back);
  }
  const size_t n = std::min(static_cast<size_t>(count), s->size - s->position);
  s->position += n;
  return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL stream_seek(OPJ_OFF_T offset, void* user) {
  auto* s = static_cast<MemoryStreamC*>(user);
  if (offset < 0 || static_cast<uint64_t>(offset) > s->size) return OPJ_FALSE;
  s->position = static_cast<size_t>(offset);
  return OPJ_TRUE;
}

void quiet_handler(const char*, void*) {}

struct StreamDeleterC {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct CodecDeleterC {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct ImageDeleterC {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleterC>;
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleterC>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleterC>;

// One plane of samples at full picture size, after the colour step: the
// decoder's own samples of a component, or samples the colour step made.
struct PlaneC {
  std::vector<int32_t> made;
  const int32_t* samples = nullptr;
  size_t count = 0;
  int32_t precision = 8;
};

// The decoder keeps 4 bytes per sample of every component; more samples than
// this are refused before the code stream is decoded.
constexpr uint64_t kMaxDecodedSamples = picture_limits::kMaxBufferBytes / sizeof(OPJ_INT32);

bool component_fits(const opj_image_comp_t& c) {
  return c.data != nullptr && c.w >= 1 && c.h >= 1 && c.prec >= 1 &&
         c.prec <= 8 * static_cast<OPJ_UINT32>(picture_limits::kMaxBytesPerSample) &&
         c.w <= static_cast<OPJ_UINT32>(picture_limits::kMaxSide) &&
         c.h <= static_cast<OPJ_UINT32>(picture_limits::kMaxSide);
}

PlaneC view_plane(const opj_image_comp_t& c) {
  PlaneC plane;
  plane.precision = static_cast<int32_t>(c.prec);
  plane.samples = c.data;
  plane.count = static_cast<size_t>(c.w) * c.h;
  return plane;
}

// Sample of a (possibly subsampled) component at a full-size position.
int32_t sample_at(const opj_image_comp_t& c, uint32_t x, uint32_t y) {
  const uint32_t cx = std::min<uint32_t>(x / std::max<uint32_t>(c.dx, 1), c.w - 1);
  const uint32_t cy = std::min<uint32_t>(y / std::max<uint32_t>(c.dy, 1), c.h - 1);
  return c.data[static_cast<size_t>(cy) * c.w + cx];
}

// YCbCr (sYCC or e-YCC) to RGB at the luma's size and precision.
bool ycc_to_rgb(const opj_image_t& image, std::vector<PlaneC>& planes) {
  const opj_image_comp_t& y = image.comps[0];
  const opj_image_comp_t& cb = image.comps[1];
  const opj_image_comp_t& cr = image.comps[2];
  if (!component_fits(cb) || !component_fits(cr)) return false;
  const int32_t precision = static_cast<int32_t>(y.prec);
  const int32_t max_value = (1 << precision) - 1;
  const int32_t y_offset = y.sgnd ? 1 << (precision - 1) : 0;
  const int32_t cb_offset = cb.sgnd ? 0 : 1 << (cb.prec - 1);
  const int32_t cr_offset = cr.sgnd ? 0 : 1 << (cr.prec - 1);
  planes.reserve(4);  // the alpha plane joins without moving the made ones
  planes.assign(3, PlaneC());
  for (PlaneC& p : planes) {
    p.precision = precision;
    p.made.resize(static_cast<size_t>(y.w) * y.h);
    p.samples = p.made.data();
    p.count = p.made.size();
  }
  for (uint32_t row = 0; row < y.h; ++row) {
    for (uint32_t col = 0; col < y.w; ++col) {
      const size_t i = static_cast<size_t>(row) * y.w + col;
      const float luma = static_cast<float>(y.data[i] + y_offset);
      const float u = static_cast<float>(
          sample_at(cb, col * std::max<uint32_t>(y.dx, 1), row * std::max<uint32_t>(y.dy, 1)) - cb_offset);
      const float v = static_cast<float>(
          sample_at(cr, col * std::max<uint32_t>(y.dx, 1), row * std::max<uint32_t>(y.dy, 1)) - cr_offset);
      const float rgb[3] = {luma + 1.402f * v, luma - 0.344136f * u - 0.714136f * v, luma + 1.772f * u};
      for (int k = 0; k < 3; ++k) {
        const long value = std::lround(rgb[k]);
        planes[k].made[i] = static_cast<int32_t>(std::clamp<long>(value, 0, max_value));
      }
    }
  }
  return true;
}

// Brings the decoded components to sRGB planes; false when it cannot.
bool to_srgb_planes(const opj_image_t& image, std::vector<PlaneC>& planes) {
  const uint32_t n = image.numcomps;
  if (n == 0 || n > static_cast<uint32_t>(picture_limits::kMaxComponents)) return false;
  for (uint32_t k = 0; k < n; ++k) {
    if (!component_fits(image.comps[k])) return false;
  }
  switch (image.color_space) {
    case OPJ_CLRSPC_CMYK:
      return false;
    case OPJ_CLRSPC_SYCC:
    case OPJ_CLRSPC_EYCC:
      if (n < 3) return false;
      if (!ycc_to_rgb(image, planes)) return false;
      if (n == 4) planes.push_back(view_plane(image.comps[3]));
      return true;
    default:
      break;
  }
  if (n <= 2) {
    const PlaneC gray = view_plane(image.comps[0]);
    planes.assign(3, gray);
    if (n == 2) planes.push_back(view_plane(image.comps[1]));
    return true;
  }
  planes.clear();
  for (uint32_t k = 0; k < n; ++k) planes.push_back(view_plane(image.comps[k]));
  return true;
}

// Most tiles a code stream may declare: the decoder sets up every tile while
// it reads the header, so a few bytes could otherwise claim tens of thousands.
constexpr uint64_t kMaxTiles = 4096;

uint32_t big_endian_u32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// The code stream inside the bytes: all of them for J2K, the contents of the
// first top-level "jp2c" box for JP2; null when there is none.
const uint8_t* find_code_stream(const uint8_t* bytes, size_t size, Jpeg2000KindE kind, size_t* length) {
  if (kind == Jpeg2000KindE::kJ2k) {
    *length = size;
    return bytes;
  }
  size_t at = 0;
  while (size - at >= 8) {
    uint64_t box = big_endian_u32(bytes + at);
    size_t header = 8;
    if (box == 1) {
      if (size - at < 16) return nullptr;
      box = uint64_t{big_endian_u32(bytes + at + 8)} << 32 | big_endian_u32(bytes + at + 12);
      header = 16;
    } else if (box == 0) {
      box = size - at;
    }
    if (box < header || box > size - at) return nullptr;
    if (std::memcmp(bytes + at + 4, "jp2c", 4) == 0) {
      *length = static_cast<size_t>(box) - header;
      return bytes + at + header;
    }
    at += static_cast<size_t>(box);
  }
  return nullptr;
}

// False when the code stream's SIZ marker declares more tiles than kMaxTiles;
// a marker that cannot be read is left to the decoder to refuse.
bool tile_count_fits(const uint8_t* bytes, size_t size, Jpeg2000KindE kind) {
  size_t length = 0;
  const uint8_t* cs = find_code_stream(bytes, size, kind, &length);
  if (cs == nullptr || length < 42 || cs[2] != 0xFF || cs[3] != 0x51) return true;
  const uint64_t width = big_endian_u32(cs + 8), height = big_endian_u32(cs + 12);
  const uint64_t tile_width = big_endian_u32(cs + 24), tile_height = big_endian_u32(cs + 28);
  const uint64_t tile_x0 = big_endian_u32(cs + 32), tile_y0 = big_endian_u32(cs + 36);
  if (tile_width == 0 || tile_height == 0 || width <= tile_x0 || height <= tile_y0) return true;
  const uint64_t across = (width - tile_x0 + tile_width - 1) / tile_width;
  const uint64_t down = (height - tile_y0 + tile_height - 1) / tile_height;
  return across * down <= kMaxTiles;
}

// Refuses, from the header alone, what would not fit once decoded: the
// components, their samples held by the decoder, and the pixels after the
// colour step (one byte per sample), which the gate is asked about too.
bool fits_before_decoding(const opj_image_t& image, const PictureSizeGateT& gate) {
  const uint32_t n = image.numcomps;
  if (n == 0 || n > static_cast<uint32_t>(picture_limits::kMaxComponents)) return false;
  if (image.x1 <= image.x0 || image.y1 <= image.y0) return false;
  if (!picture_size_fits(image.x1 - image.x0, image.y1 - image.y0, 1)) return false;
  uint64_t samples = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const opj_image_comp_t& c = image.comps[k];
    if (c.w < 1 || c.h < 1 || c.prec < 1 || c.prec > 8 * static_cast<OPJ_UINT32>(picture_limits::kMaxBytesPerSample) ||
        c.w > static_cast<OPJ_UINT32>(picture_limits::kMaxSide) ||
        c.h > static_cast<OPJ_UINT32>(picture_limits::kMaxSide)) {
      return false;
    }
    samples += static_cast<uint64_t>(c.w) * c.h;
  }
  if (samples > kMaxDecodedSamples) return false;
  // Gray and YCC pictures come out as three planes followed by their alpha;
  // others keep their components.
  const bool ycc = image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC;
  uint64_t bytes_per_pixel = n;
  if (ycc || n <= 2) bytes_per_pixel = (n == 2 || n == 4) ? 4 : 3;
  return picture_size_fits(image.comps[0].w, image.comps[0].h, bytes_per_pixel) &&
         gate_takes(gate, image.comps[0].w, image.comps[0].h, bytes_per_pixel);
}

// A sample brought to 8 bits: deeper ones are scaled from their full range
// (rounded, out-of-range values clamped first); others keep their low byte.
uint8_t to_8_bits(int32_t value, int32_t precision) {
  if (precision <= 8) return static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFF);
  const int64_t max = (int64_t{1} << precision) - 1;
  const int64_t v = std::clamp<int64_t>(value, 0, max);
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

bool decode_after_header(opj_codec_t* codec, opj_stream_t* stream, opj_image_t* image, const PictureSizeGateT& gate,
                         DecodedPictureC& picture) {
  if (!fits_before_decoding(*image, gate)) return false;
  if (!opj_decode(codec, stream, image) || !opj_end_decompress(codec, stream)) return false;

  std::vector<PlaneC> planes;
  if (!to_srgb_planes(*image, planes)) return false;
  const uint32_t width = image->comps[0].w;
  const uint32_t height = image->comps[0].h;
  int32_t file_bits_per_pixel = 0;
  bool deeper = false;
  for (const PlaneC& p : planes) {
    if (p.samples == nullptr || p.count != static_cast<size_t>(width) * height) return false;
    file_bits_per_pixel += 8 * ((p.precision + 7) / 8);
    deeper = deeper || p.precision > 8;
  }
  const auto bytes_per_pixel = static_cast<int32_t>(planes.size());
  if (!picture_size_fits(width, height, static_cast<uint64_t>(bytes_per_pixel))) return false;
  // Every component must have the picture's size.
  for (OPJ_UINT32 k = 1; k < image->numcomps; ++k) {
    const bool ycc = image->color_space == OPJ_CLRSPC_SYCC || image->color_space == OPJ_CLRSPC_EYCC;
    if (ycc && k < 3) continue;
    if (image->comps[k].w != width || image->comps[k].h != height) return false;
  }

  picture.pixels.assign(static_cast<size_t>(width) * height * bytes_per_pixel, 0);
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  picture.bytes_per_pixel = bytes_per_pixel;
  picture.file_bits_per_pixel = deeper ? file_bits_per_pixel : 0;
  uint8_t* out = picture.pixels.data();
  for (uint32_t r = 0; r < height; ++r) {
    const size_t source_row = static_cast<size_t>(height - 1 - r) * width;
    for (uint32_t x = 0; x < width; ++x) {
      for (const PlaneC& p : planes) *out++ = to_8_bits(p.samples[source_row + x], p.precision);
    }
  }
  return true;
}

}  // namespace

Jpeg2000KindE detect_jpeg2000(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr) return Jpeg2000KindE::kNone;
  if (size >= sizeof(kJp2Signature) && std::memcmp(bytes, kJp2Signature, sizeof(kJp2Signature)) == 0) {
    return Jpeg2000KindE::kJp2;
  }
  if (size >= sizeof(kJ2kStart) && std::memcmp(bytes, kJ2kStart, sizeof(kJ2kStart)) == 0) {
    return Jpeg2000KindE::kJ2k;
  }
  return Jpeg2000KindE::kNone;
}

bool decode_jpeg2000(const uint8_t* bytes, size_t size, DecodedPictureC& picture, const PictureSizeGateT& gate) {
  picture = DecodedPictureC();
  const Jpeg2000KindE kind = detect_jpeg2000(bytes, size);
  if (kind == Jpeg2000KindE::kNone) return false;

  if (!tile_count_fits(bytes, size, kind)) return false;

  MemoryStreamC memory{bytes, size, 0};
  StreamPtr stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
  if (!stream) return false;
  opj_stream_set_user_data(stream.get(), &memory, nullptr);
  opj_stream_set_user_data_length(stream.get(), size);
  opj_stream_set_read_function(stream.get(), stream_read);
  opj_stream_set_skip_function(stream.get(), stream_skip);
  opj_stream_set_seek_function(stream.get(), stream_seek);

  CodecPtr codec(opj_create_decompress(kind == Jpeg2000KindE::kJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!codec) return false;
  opj_set_info_handler(codec.get(), quiet_handler, nullptr);
  opj_set_warning_handler(codec.get(), quiet_handler, nullptr);
  opj_set_error_handler(codec.get(), quiet_handler, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) return false;

  opj_image_t* raw_image = nullptr;
  if (!opj_read_header(stream.get(), codec.get(), &raw_image)) {
    opj_image_destroy(raw_image);
    return false;
  }
  ImagePtr image(raw_image);
  // Memory that cannot be had refuses the picture.
  try {
    if (decode_after_header(codec.get(), stream.get(), image.get(), gate, picture)) return true;
  } catch (const std::bad_alloc&) {
  }
  picture = DecodedPictureC();
  return false;
}
