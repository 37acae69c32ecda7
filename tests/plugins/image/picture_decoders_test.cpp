// The format decoders: PNG, JPEG and JPEG-2000 from memory.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <functional>
#include <string>

#include "plugins/image/jpeg2000_decoder.h"
#include "plugins/image/jpeg_decoder.h"
#include "plugins/image/png_decoder.h"
#include "tests/plugins/image/picture_fixtures.h"

namespace {

using fixtures::pattern;

// Byte c of pixel (x, y) of a decoded picture, y counted from the picture's top row.
uint8_t at(const DecodedPictureC& p, int x, int y_from_top, int c) {
  // Decoded rows run bottom to top, so the top row sits last. For height 5, y_from_top 0 gives row
  // 4 and y_from_top 4 gives row 0.
  const size_t row = static_cast<size_t>(p.height - 1 - y_from_top);
  // Rows follow each other without padding, so the stride is width * bytes_per_pixel. In a picture
  // 7 wide with 3 bytes per pixel, byte 1 of pixel (2, 0) at height 5 is at (4 * 7 + 2) * 3 + 1 =
  // 91.
  return p.pixels[(row * p.width + x) * p.bytes_per_pixel + c];
}

// The 16-bit sample that png16 stores for channel c of pixel (x, y), scaled to 8 bits.
uint8_t scaled16(int x, int y, int c) {
  // Must stay in step with png16, which writes the pattern as the high byte and 0x5A as the low
  // byte.
  const int sample = pattern(x, y, c) * 256 + 0x5A;
  // Rounding the full 16-bit value differs from keeping the high byte. Pixel (6, 0) channel 0 has
  // pattern 222, so the sample is 222 * 256 + 90 = 56922, which scales to 221.49 and rounds to
  // 221. A decoder that drops the low byte would give 222 and fail the comparison.
  return static_cast<uint8_t>(std::lround(sample * 255.0 / 65535.0));
}

// One PNG variant: how to build the file, what the header must report about it, and what the
// decoded pixels must be. The file and the decoded picture are described apart because decoding
// changes the layout: a gray file has one channel, its picture three.
struct PngCaseC {
  std::string name;
  std::function<std::vector<uint8_t>()> make;
  int bytes_per_pixel;
  // The type as the file states it, not as decoded: a palette file stays 3 even though its pixels
  // come out as RGB or RGBA.
  int colour_type;
  int bit_depth;
  // expected byte c of pixel (x, y from top)
  std::function<uint8_t(int, int, int)> expected;
};

TEST(PngDecoder, ColourTypesDepthsAndRowOrder) {
  // Width and height differ so that swapped dimensions or a wrong row stride show up. The lambdas
  // below capture both by reference, which holds because they run inside this test.
  const int w = 7, h = 5;
  const std::vector<PngCaseC> cases = {
      {"rgb", [&] { return fixtures::png(w, h, PNG_COLOR_TYPE_RGB, 3); }, 3, 2, 8,
       [](int x, int y, int c) { return pattern(x, y, c); }},
      {"gray to rgb", [&] { return fixtures::png(w, h, PNG_COLOR_TYPE_GRAY, 1); }, 3, 0, 8,
       [](int x, int y, int) { return pattern(x, y, 0); }},
      {"gray alpha", [&] { return fixtures::png(w, h, PNG_COLOR_TYPE_GRAY_ALPHA, 2); }, 4, 4, 8,
       [](int x, int y, int c) { return pattern(x, y, c == 3 ? 1 : 0); }},
      {"rgba", [&] { return fixtures::png(w, h, PNG_COLOR_TYPE_RGB_ALPHA, 4); }, 4, 6, 8,
       [](int x, int y, int c) { return pattern(x, y, c); }},
      {"interlaced", [&] { return fixtures::png(w, h, PNG_COLOR_TYPE_RGB, 3, true); }, 3, 2, 8,
       [](int x, int y, int c) { return pattern(x, y, c); }},
      {"palette", [&] { return fixtures::palette_png(w, h, false); }, 3, 3, 8,
       [](int x, int y, int c) {
         // Repeats the index and colour formulas of palette_png, so the two must change together.
         // Pixel (3, 2) has index 5 % 4 = 1 and expects 80, 205, 10.
         const int i = (x + y) % 4;
         return static_cast<uint8_t>(c == 0 ? i * 80 : c == 1 ? 255 - i * 50 : i * 10);
       }},
      {"palette with transparency", [&] { return fixtures::palette_png(w, h, true); }, 4, 3, 8,
       [](int x, int y, int c) {
         // Same palette as above with alpha as the fourth byte: index 1 gives 195, index 0 is
         // fully opaque at 255.
         const int i = (x + y) % 4;
         return static_cast<uint8_t>(c == 0 ? i * 80 : c == 1 ? 255 - i * 50 : c == 2 ? i * 10 : 255 - 60 * i);
       }},
      // 16-bit samples come out scaled to 8 bits; the header keeps the file's depth.
      {"16-bit gray", [&] { return fixtures::png16(w, h, PNG_COLOR_TYPE_GRAY, 1); }, 3, 0, 16,
       [](int x, int y, int) { return scaled16(x, y, 0); }},
      {"16-bit gray alpha", [&] { return fixtures::png16(w, h, PNG_COLOR_TYPE_GRAY_ALPHA, 2); }, 4, 4, 16,
       [](int x, int y, int c) { return scaled16(x, y, c == 3 ? 1 : 0); }},
      {"16-bit rgb", [&] { return fixtures::png16(w, h, PNG_COLOR_TYPE_RGB, 3); }, 3, 2, 16,
       [](int x, int y, int c) { return scaled16(x, y, c); }},
      {"16-bit rgba", [&] { return fixtures::png16(w, h, PNG_COLOR_TYPE_RGB_ALPHA, 4); }, 4, 6, 16,
       [](int x, int y, int c) { return scaled16(x, y, c); }},
  };
  for (const PngCaseC& tc : cases) {
    SCOPED_TRACE(tc.name);
    // read_png takes the stored form, which lacks the 8-byte signature, while the fixtures produce
    // whole files.
    const std::vector<uint8_t> stored = fixtures::without_signature(tc.make());
    DecodedPictureC picture;
    PngHeaderC header;
    ASSERT_TRUE(read_png(stored.data(), stored.size(), picture, header));
    EXPECT_EQ(picture.width, w);
    EXPECT_EQ(picture.height, h);
    // Fatal on a mismatch, because the loops below and at() compute offsets from this value.
    ASSERT_EQ(picture.bytes_per_pixel, tc.bytes_per_pixel);
    EXPECT_EQ(header.colour_type, tc.colour_type);
    EXPECT_EQ(header.bit_depth, tc.bit_depth);
    // Checked before the pixel loops so that at() stays inside the buffer. It also shows that rows
    // carry no padding: 7 x 5 RGBA must be exactly 140 bytes.
    ASSERT_EQ(picture.pixels.size(), static_cast<size_t>(w * h * tc.bytes_per_pixel));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < tc.bytes_per_pixel; ++c)
          ASSERT_EQ(at(picture, x, y, c), tc.expected(x, y, c)) << x << "," << y << "," << c;
  }
}

TEST(PngDecoder, LowBitGrayIsExpandedToEightBitRgb) {
  pictures::PngPictureC source;
  source.width = 8;
  source.height = 2;
  source.colour_type = PNG_COLOR_TYPE_GRAY;
  source.bit_depth = 1;
  // The leftmost pixel is the highest bit. 0xA5 is 10100101, so row 0 starts with 1, 0; 0x0F is
  // 00001111, so row 1 ends with 1.
  source.samples = {0xA5, 0x0F};  // one byte per row of eight 1-bit samples
  const auto stored = fixtures::without_signature(pictures::encode_png(source));
  DecodedPictureC picture;
  PngHeaderC header;
  ASSERT_TRUE(read_png(stored.data(), stored.size(), picture, header));
  // The header keeps the depth of the file although the pixels are expanded to 8 bits.
  EXPECT_EQ(header.bit_depth, 1);
  ASSERT_EQ(picture.bytes_per_pixel, 3);
  // A set bit must become 255, not 1. The three checks read channels 0, 1 and 2 in turn, so a gray
  // value that is not copied to all three colour channels is likely to show.
  EXPECT_EQ(at(picture, 0, 0, 0), 255);
  EXPECT_EQ(at(picture, 1, 0, 1), 0);
  EXPECT_EQ(at(picture, 7, 1, 2), 255);
}

// Rewrites the dimensions a PNG claims without touching its picture data. It needs the whole file:
// the offsets count the 8-byte signature, so without_signature has to come afterwards.
std::vector<uint8_t> with_ihdr_size(std::vector<uint8_t> file, uint32_t width, uint32_t height) {
  // IHDR data starts at offset 16 of the file; its CRC covers type and data.
  auto put = [&](size_t at, uint32_t v) {
    // PNG integers are big-endian: 100000 is stored as 00 01 86 A0.
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  // Done after both sizes are written, since the checksum covers them: 4 type bytes at offset 12
  // plus 13 data bytes make 17, and the checksum follows at 29. With a stale checksum the file
  // could be refused as damaged before its size is judged.
  put(29, static_cast<uint32_t>(crc32(0, file.data() + 12, 17)));
  return file;
}

TEST(PngDecoder, BrokenAndOversizedFilesFail) {
  // Kept with its signature for with_ihdr_size; the other cases are cut from the stored form.
  const auto file = fixtures::png(64, 64, PNG_COLOR_TYPE_RGB, 3);
  const auto stored = fixtures::without_signature(file);
  struct CaseC {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> bad_crc = stored;
  // Offset 20 of the stored form is offset 28 of the file, the last IHDR data byte. The data
  // changes while the checksum after it stays, so the two no longer agree.
  bad_crc[20] ^= 0x40;
  // The header cut at 10 bytes keeps the chunk length, the type and two bytes of the width. The
  // 8192 x 8192 case has 16-bit RGB samples, 6 bytes per pixel in the file, which comes to
  // 402653184 bytes for the claimed picture.
  const std::vector<CaseC> cases = {
      {"empty", {}},
      {"cut in the picture data", std::vector<uint8_t>(stored.begin(), stored.begin() + stored.size() / 2)},
      {"cut in the header", std::vector<uint8_t>(stored.begin(), stored.begin() + 10)},
      {"bad header crc", bad_crc},
      {"wider than the limit", fixtures::without_signature(with_ihdr_size(file, 100000, 64))},
      {"larger than the buffer limit",
       fixtures::without_signature(with_ihdr_size(fixtures::png16(4, 4, PNG_COLOR_TYPE_RGB, 3), 8192, 8192))},
      {"not png", std::vector<uint8_t>(300, 0x42)},
  };
  for (const CaseC& tc : cases) {
    SCOPED_TRACE(tc.name);
    DecodedPictureC picture;
    PngHeaderC header;
    EXPECT_FALSE(read_png(tc.bytes.data(), tc.bytes.size(), picture, header));
    // A refused file must leave no partial pixels behind, even when decoding had already begun, as
    // with the file cut in its picture data.
    EXPECT_TRUE(picture.pixels.empty());
  }
}

TEST(JpegDecoder, BaselineColourPictureDecodesToRgbBottomRowFirst) {
  // The smooth pattern is used because JPEG is lossy: gradual changes survive compression closely
  // enough for a tolerance of 6.
  const auto file = fixtures::jpeg(800, 600, 3);
  DecodedPictureC picture;
  ASSERT_TRUE(decode_jpeg(file.data(), file.size(), picture));
  EXPECT_EQ(picture.width, 800);
  EXPECT_EQ(picture.height, 600);
  ASSERT_EQ(picture.bytes_per_pixel, 3);
  // Red grows to the right, green towards the bottom; blue stays at 128.
  EXPECT_NEAR(picture.pixels[0], 0, 6);    // bottom-left: no red
  EXPECT_NEAR(picture.pixels[1], 255, 6);  // full green at the bottom
  EXPECT_NEAR(picture.pixels[2], 128, 6);
  // The opposite corner, top right, swaps the extremes: x = 799 gives red 255 and y = 0 gives
  // green 0. Together with the bottom-left checks this catches a flip in either direction.
  EXPECT_NEAR(at(picture, 799, 0, 0), 255, 6);
  EXPECT_NEAR(at(picture, 799, 0, 1), 0, 6);
}

TEST(JpegDecoder, GrayPictureBecomesRgb) {
  const auto file = fixtures::jpeg(16, 8, 1);
  DecodedPictureC picture;
  ASSERT_TRUE(decode_jpeg(file.data(), file.size(), picture));
  ASSERT_EQ(picture.bytes_per_pixel, 3);
  for (int x = 0; x < 16; ++x) {
    // The channels must match exactly, being copies of one decoded gray value; the comparison with
    // the source below needs a tolerance for the compression loss.
    EXPECT_EQ(at(picture, x, 3, 0), at(picture, x, 3, 1));
    EXPECT_EQ(at(picture, x, 3, 0), at(picture, x, 3, 2));
    EXPECT_NEAR(at(picture, x, 3, 0), x * 255 / 15, 6);
  }
}

// The frame header declares a width of 60000 pixels.
std::vector<uint8_t> with_huge_frame(std::vector<uint8_t> file) {
  // Looks for the baseline frame marker FF C0. After it come two length bytes, one precision byte
  // and two height bytes, which puts the width at i + 7 and i + 8. The bound i + 8 < size keeps
  // both writes inside the file; without a marker the file comes back unchanged.
  for (size_t i = 0; i + 8 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC0) {
      // Big-endian 0xEA60 is 60000.
      file[i + 7] = 0xEA;
      file[i + 8] = 0x60;
      break;
    }
  }
  return file;
}

TEST(JpegDecoder, NonJpegAndOversizedBytesFail) {
  const auto file = fixtures::jpeg(16, 8, 3);
  const std::vector<std::vector<uint8_t>> cases = {
      {}, std::vector<uint8_t>(100, 0), std::vector<uint8_t>(file.begin(), file.begin() + 20), with_huge_frame(file)};
  for (const auto& bytes : cases) {
    DecodedPictureC picture;
    EXPECT_FALSE(decode_jpeg(bytes.data(), bytes.size(), picture));
  }
}

struct J2kCaseC {
  std::string name;
  int components;
  int precision;
  bool jp2;
  OPJ_COLOR_SPACE space;
  int bytes_per_pixel;
  // Deeper samples count as 16 bits for each decoded channel, whatever their real precision:
  // 10-bit gray becomes RGB and reports 3 * 16 = 48, and gray with alpha reports 4 * 16 = 64.
  int file_bits_per_pixel;  // 0: the samples were 8 bits already
};

// The sample that fixtures::jpeg2000 stores for pixel (x, y) of a component,
// brought to 8 bits.
uint8_t j2k_sample_in_8_bits(int x, int y, int component, int precision) {
  // Up to 8 bits the fixture stores the pattern unshifted, so no scaling is expected.
  if (precision <= 8) return pattern(x, y, component);
  const int max = (1 << precision) - 1;
  // Mirrors the shift and the set low bit in fixtures::jpeg2000. At 12 bits, pattern 222 is stored
  // as 222 * 16 + 1 = 3553, and 3553 * 255 / 4095 = 221.25 rounds to 221, where a plain shift back
  // would give 222.
  const int sample = (pattern(x, y, component) << (precision - 8)) | 1;
  return static_cast<uint8_t>(std::lround(sample * 255.0 / max));
}

TEST(Jpeg2000Decoder, CodeStreamsAndFilesDeeperSamplesBroughtToEightBits) {
  const int w = 9, h = 7;
  const std::vector<J2kCaseC> cases = {
      {"jp2 rgb 8", 3, 8, true, OPJ_CLRSPC_SRGB, 3, 0},
      {"j2k rgb 8", 3, 8, false, OPJ_CLRSPC_UNSPECIFIED, 3, 0},
      {"jp2 rgba 8", 4, 8, true, OPJ_CLRSPC_SRGB, 4, 0},
      {"jp2 gray 8", 1, 8, true, OPJ_CLRSPC_GRAY, 3, 0},
      {"j2k gray 10", 1, 10, false, OPJ_CLRSPC_UNSPECIFIED, 3, 48},
      {"jp2 gray 16", 1, 16, true, OPJ_CLRSPC_GRAY, 3, 48},
      {"j2k gray alpha 16", 2, 16, false, OPJ_CLRSPC_UNSPECIFIED, 4, 64},
      {"j2k rgb 9", 3, 9, false, OPJ_CLRSPC_UNSPECIFIED, 3, 48},
      {"jp2 rgb 12", 3, 12, true, OPJ_CLRSPC_SRGB, 3, 48},
      {"j2k rgb 12", 3, 12, false, OPJ_CLRSPC_UNSPECIFIED, 3, 48},
      {"jp2 rgb 16", 3, 16, true, OPJ_CLRSPC_SRGB, 3, 48},
      {"jp2 rgba 16", 4, 16, true, OPJ_CLRSPC_SRGB, 4, 64},
  };
  for (const J2kCaseC& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The fixture encodes losslessly, which is why the samples below are compared exactly and not
    // within a tolerance as for JPEG.
    const auto file = fixtures::jpeg2000(w, h, tc.components, tc.precision, tc.jp2, tc.space);
    ASSERT_FALSE(file.empty());
    // Detection must tell the boxed JP2 file from the bare code stream by its bytes alone.
    EXPECT_EQ(detect_jpeg2000(file.data(), file.size()), tc.jp2 ? Jpeg2000KindE::kJp2 : Jpeg2000KindE::kJ2k);
    DecodedPictureC picture;
    ASSERT_TRUE(decode_jpeg2000(file.data(), file.size(), picture));
    EXPECT_EQ(picture.width, w);
    EXPECT_EQ(picture.height, h);
    ASSERT_EQ(picture.bytes_per_pixel, tc.bytes_per_pixel);
    ASSERT_EQ(picture.pixels.size(), static_cast<size_t>(w * h * tc.bytes_per_pixel));
    EXPECT_EQ(picture.file_bits_per_pixel, tc.file_bits_per_pixel);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < tc.bytes_per_pixel; ++c) {
          // Gray fills the three colour channels; its alpha is the second component.
          const int component = tc.components <= 2 ? (c < 3 ? 0 : 1) : c;
          ASSERT_EQ(at(picture, x, y, c), j2k_sample_in_8_bits(x, y, component, tc.precision))
              << x << "," << y << "," << c;
        }
  }
}

TEST(Jpeg2000Decoder, YccPictureWithSubsampledChromaBecomesRgb) {
  pictures::Jpeg2000PictureC source;
  source.width = 8;
  source.height = 6;
  source.colour_space = OPJ_CLRSPC_SYCC;
  // Both chroma planes are halved in each direction, so 8 x 6 luma samples go with 4 x 3 chroma
  // samples: planes of 48, 12 and 12 values.
  source.subsampling = {1, 2, 2};
  source.planes = {std::vector<int32_t>(48, 100), std::vector<int32_t>(12, 128), std::vector<int32_t>(12, 178)};
  const auto file = pictures::encode_jpeg2000(source);
  ASSERT_FALSE(file.empty());
  DecodedPictureC picture;
  ASSERT_TRUE(decode_jpeg2000(file.data(), file.size(), picture));
  ASSERT_EQ(picture.bytes_per_pixel, 3);
  EXPECT_EQ(picture.width, 8);
  // Cr 50 above neutral: R = Y + 1.402 * 50, G = Y - 0.714 * 50, B = Y.
  EXPECT_NEAR(at(picture, 5, 4, 0), 170, 1);
  EXPECT_NEAR(at(picture, 5, 4, 1), 64, 1);
  // Cb is at its neutral value of 128, so blue equals the luma of 100.
  EXPECT_NEAR(at(picture, 5, 4, 2), 100, 1);
}

// A JPEG-2000 picture whose SIZ marker claims side x side pixels in tiles of
// tile x tile while its data stays that of the small picture it was made from.
std::vector<uint8_t> with_siz_side(std::vector<uint8_t> file, uint32_t side, uint32_t tile) {
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  // The code stream starts FF 4F FF 51 (a JP2 file holds it in a box).
  size_t start = 0;
  // 42 bytes reach from the start of the code stream through the component count of the SIZ
  // marker, so the match and the four writes below stay inside the file. Unlike the PNG header,
  // this one has no checksum to renew.
  while (start + 42 <= file.size() &&
         !(file[start] == 0xFF && file[start + 1] == 0x4F && file[start + 2] == 0xFF && file[start + 3] == 0x51)) {
    ++start;
  }
  // No complete header was found. The empty result trips the ASSERT_FALSE on empty bytes in the
  // test instead of passing as a refused picture.
  if (start + 42 > file.size()) return {};
  put(start + 8, side);   // Xsiz
  put(start + 12, side);  // Ysiz
  put(start + 24, tile);  // XTsiz
  put(start + 28, tile);  // YTsiz
  return file;
}

TEST(Jpeg2000Decoder, RefusedPictures) {
  pictures::Jpeg2000PictureC mixed;
  mixed.width = 8;
  mixed.height = 8;
  // The third component is halved in both directions, 4 x 4 = 16 samples against 64 in the other
  // two.
  mixed.subsampling = {1, 1, 2};
  mixed.planes = {std::vector<int32_t>(64, 1), std::vector<int32_t>(64, 2), std::vector<int32_t>(16, 3)};
  pictures::Jpeg2000PictureC five;
  five.width = 4;
  five.height = 4;
  five.jp2 = false;
  five.colour_space = OPJ_CLRSPC_UNSPECIFIED;
  five.planes.assign(5, std::vector<int32_t>(16, 7));
  const auto good = fixtures::jpeg2000(16, 16, 3, 8, false);
  // A few hundred bytes that would make the decoder hold 8192 x 8192 x 2 samples
  // (and the gray picture with alpha then comes out within the pixel limits).
  pictures::Jpeg2000PictureC flat;
  flat.width = 64;
  flat.height = 64;
  flat.jp2 = false;
  flat.colour_space = OPJ_CLRSPC_UNSPECIFIED;
  flat.planes.assign(2, std::vector<int32_t>(64 * 64, 100));
  // In tiles of 128 the claimed side of 8192 makes 64 x 64 = 4096 tiles, and two components make
  // 134217728 samples.
  const auto claims_too_much = with_siz_side(pictures::encode_jpeg2000(flat), 8192, 128);
  struct CaseC {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  // With tiles of 64 the same side gives 128 x 128 = 16384 tiles. The header-only case keeps the
  // four marker bytes and two more, enough to look like a code stream but not to describe a
  // picture.
  const std::vector<CaseC> cases = {
      {"components of different sizes", pictures::encode_jpeg2000(mixed)},
      {"five components", pictures::encode_jpeg2000(five)},
      {"neither jpeg nor jpeg-2000", std::vector<uint8_t>(64, 0x11)},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
      {"more samples than the decoder may hold", claims_too_much},
      {"more tiles than the decoder may set up", with_siz_side(good, 8192, 64)},
      {"more tiles in a jp2 file", with_siz_side(fixtures::jpeg2000(16, 16, 3, 8, true), 8192, 64)},
  };
  for (const CaseC& tc : cases) {
    SCOPED_TRACE(tc.name);
    // An encoder or helper that failed would hand over no bytes, and the decoder would refuse
    // those for the wrong reason.
    ASSERT_FALSE(tc.bytes.empty());
    DecodedPictureC picture;
    EXPECT_FALSE(decode_jpeg2000(tc.bytes.data(), tc.bytes.size(), picture));
    EXPECT_TRUE(picture.pixels.empty());
  }
}

}  // namespace

namespace {

// Each decoder asks the gate once, with the size and bytes per pixel it will
// decode to, before the pixels are decoded; a gate that refuses fails the decode.
TEST(PictureDecoders, GateIsAskedTheDecodedSizeAndMayRefuse) {
  using DecodeT = std::function<bool(const PictureSizeGateT&, DecodedPictureC&)>;
  auto png_decode = [](std::vector<uint8_t> file) -> DecodeT {
    // The returned function owns its copy of the bytes, since the fixture result passed in is gone
    // by the time the case runs. The header is needed for the call but is not looked at here.
    return [stored = fixtures::without_signature(file)](const PictureSizeGateT& gate, DecodedPictureC& picture) {
      PngHeaderC header;
      return read_png(stored.data(), stored.size(), picture, header, gate);
    };
  };
  auto jpeg_decode = [](std::vector<uint8_t> file) -> DecodeT {
    return [file](const PictureSizeGateT& gate, DecodedPictureC& picture) {
      return decode_jpeg(file.data(), file.size(), picture, gate);
    };
  };
  auto j2k_decode = [](std::vector<uint8_t> file) -> DecodeT {
    return [file](const PictureSizeGateT& gate, DecodedPictureC& picture) {
      return decode_jpeg2000(file.data(), file.size(), picture, gate);
    };
  };
  struct CaseC {
    std::string name;
    DecodeT decode;
    int width, height, bytes_per_pixel;
  };
  // The expected bytes per pixel are those of the decoded picture: 3 for gray, and 4 for 16-bit
  // RGBA because its samples are reduced to 8 bits.
  const std::vector<CaseC> cases = {
      {"png gray", png_decode(fixtures::png(7, 5, PNG_COLOR_TYPE_GRAY, 1)), 7, 5, 3},
      {"png 16-bit rgba", png_decode(fixtures::png16(7, 5, PNG_COLOR_TYPE_RGB_ALPHA, 4)), 7, 5, 4},
      {"png palette with transparency", png_decode(fixtures::palette_png(6, 3, true)), 6, 3, 4},
      {"jpeg", jpeg_decode(fixtures::jpeg(8, 6, 3)), 8, 6, 3},
      {"jpeg-2000 gray 16", j2k_decode(fixtures::jpeg2000(9, 7, 1, 16, true, OPJ_CLRSPC_GRAY)), 9, 7, 3},
      {"jpeg-2000 rgba 12", j2k_decode(fixtures::jpeg2000(9, 7, 4, 12, false)), 9, 7, 4},
  };
  for (const CaseC& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Declared inside the loop so that the count of calls starts at zero for each case.
    std::vector<std::vector<int32_t>> asked;
    const PictureSizeGateT taking = [&](int32_t w, int32_t h, int32_t bpp) {
      asked.push_back({w, h, bpp});
      return true;
    };
    DecodedPictureC picture;
    ASSERT_TRUE(tc.decode(taking, picture));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::vector<int32_t>{tc.width, tc.height, tc.bytes_per_pixel}));
    EXPECT_EQ(picture.bytes_per_pixel, tc.bytes_per_pixel);

    const PictureSizeGateT refusing = [](int32_t, int32_t, int32_t) { return false; };
    // The picture still holds the pixels of the accepted decode above, so the check that follows
    // also shows that a refusal clears earlier contents.
    EXPECT_FALSE(tc.decode(refusing, picture));
    EXPECT_TRUE(picture.pixels.empty());
  }
}

}  // namespace
