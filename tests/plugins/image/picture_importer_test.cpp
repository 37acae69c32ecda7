// The PNG and JPEG / JPEG-2000 importers without a display: storage, decode at
// load, power-of-two buffers, description lines, undo copies and descriptors.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/device/device_list.h"
#include "core/document/releasable_object.h"
#include "plugins/image/jpg_importer.h"
#include "plugins/image/jpg_importer_desc.h"
#include "plugins/image/png_importer.h"
#include "plugins/image/png_importer_desc.h"
#include "tests/plugins/image/chunk_fixtures.h"
#include "tests/plugins/image/picture_fixtures.h"
#include "tests/support/fake_device_driver.h"
#include "tests/support/scratch_folder.h"

namespace {

// Pictures go to files in a folder of the test's own, removed with the fixture.
class PictureImporter : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a test does not start writing
  // pictures when there is no folder to hold them.
  void SetUp() override { ASSERT_FALSE(m_folder.path().empty()); }

  // Writes the bytes under a fresh name and returns the full path. The counter goes in front of
  // the name, so two calls with p.png give 0_p.png and 1_p.png and neither replaces the other. The
  // stream is closed when the function returns, which puts the bytes on disk before an importer
  // opens the path.
  std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = m_folder.file(std::to_string(m_files++) + "_" + name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // The load is checked with EXPECT because the ASSERT macros need a function that returns void.
  // After a failed load the importer is still returned, and the caller's own checks run against
  // it.
  ReleasablePtr<PngImporterC> png_from(const std::vector<uint8_t>& file) {
    ReleasablePtr<PngImporterC> importer(new PngImporterC());
    EXPECT_TRUE(importer->load_file(write_file("p.png", file).c_str(), nullptr));
    return importer;
  }

  // Baseline JPEG and JPEG 2000 data both come through here under the name p.jpg, so the JPEG 2000
  // tests pass only if the format is told from the bytes and not from the extension.
  ReleasablePtr<JpgImporterC> jpg_from(const std::vector<uint8_t>& file) {
    ReleasablePtr<JpgImporterC> importer(new JpgImporterC());
    EXPECT_TRUE(importer->load_file(write_file("p.jpg", file).c_str(), nullptr));
    return importer;
  }

 private:
  ScratchFolder m_folder{"picture_importer_"};
  int m_files = 0;
};

TEST_F(PictureImporter, JpegOfAKnownSizeDescribesItself) {
  // A 300 x 200 picture stored in exactly 12,345 bytes (padding after the end marker).
  std::vector<uint8_t> file = fixtures::jpeg(300, 200, 3);
  // Without this check the resize below could cut off the end of the picture instead of padding
  // it.
  ASSERT_LT(file.size(), 12345u);
  file.resize(12345, 0);
  auto importer = jpg_from(file);
  // Each side is rounded by itself: 300 goes down to 256 and 200 goes up to 256.
  EXPECT_EQ(importer->get_pixel_width(), 256);
  EXPECT_EQ(importer->get_pixel_height(), 256);
  // The pitch counts pixels, not bytes: a row of 256 pixels at 24 bits takes 768 bytes, yet the
  // pitch is 256.
  EXPECT_EQ(importer->get_pixel_pitch(), 256);
  // The float size keeps the sides of the file, while the pixel size above describes the resampled
  // buffer.
  EXPECT_EQ(importer->get_width(), 300.0f);
  EXPECT_EQ(importer->get_height(), 200.0f);
  EXPECT_EQ(importer->get_pixel_bits(), 24);
  // The first size is the file, 12345 / 1024 = 12.06. The second is the texture, 256 * 256 * 3 =
  // 196608 bytes, which is 192.00 KB.
  EXPECT_STREQ(importer->get_info(), "RGB 300x200x24 | 12.06KB | 192.00KB | 256x256");
}

TEST_F(PictureImporter, PngResultsPerColourType) {
  struct CaseC {
    std::string name;
    std::vector<uint8_t> file;
    // Bits per pixel of the decoded buffer. They can differ from the depth in info_start: the
    // 16-bit RGB case has 24 here and 48 in the line.
    int pixel_bits;
    std::string info_start;
  };
  // Gray is widened to three channels and gray with alpha to four, so the buffers have 24 or 32
  // bits. The 16-bit gray case reads 48 because the three widened channels are counted at 16 bits
  // each. The palette line carries no depth at all.
  const std::vector<CaseC> cases = {
      {"gray", fixtures::png(7, 5, PNG_COLOR_TYPE_GRAY, 1), 24, "GRAY 7x5x24 | "},
      {"gray alpha", fixtures::png(7, 5, PNG_COLOR_TYPE_GRAY_ALPHA, 2), 32, "GRAYA 7x5x32 | "},
      {"rgba", fixtures::png(7, 5, PNG_COLOR_TYPE_RGB_ALPHA, 4), 32, "RGBA 7x5x32 | "},
      {"palette with transparency", fixtures::palette_png(7, 5, true), 32, "PAL 7x5 | "},
      // 16-bit files: 8-bit buffers and textures, the line gives the file's bits per pixel.
      {"16-bit gray", fixtures::png16(7, 5, PNG_COLOR_TYPE_GRAY, 1), 24, "GRAY 7x5x48 | "},
      {"16-bit rgb", fixtures::png16(7, 5, PNG_COLOR_TYPE_RGB, 3), 24, "RGB 7x5x48 | "},
      {"16-bit rgba", fixtures::png16(7, 5, PNG_COLOR_TYPE_RGB_ALPHA, 4), 32, "RGBA 7x5x64 | "},
  };
  for (const CaseC& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto importer = png_from(tc.file);
    EXPECT_EQ(importer->get_pixel_bits(), tc.pixel_bits);
    EXPECT_EQ(importer->get_pixel_width(), 8);
    EXPECT_EQ(importer->get_pixel_height(), 8);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The file size that follows the prefix is left unchecked, as it depends on how well the
    // encoder packed the picture.
    EXPECT_EQ(std::string(importer->get_info()).rfind(tc.info_start, 0), 0u) << importer->get_info();
    // The texture kilobytes and buffer size close the line.
    char tail[64];
    // Both sides, 7 and 5, round to 8, which gives 64 pixels. At 24 bits that is 3 * 64 / 1024 =
    // 0.1875, printed as 0.19KB; at 32 bits it is 0.25KB.
    std::snprintf(tail, sizeof(tail), " | %.2fKB | 8x8", tc.pixel_bits / 8 * 64 / 1024.0);
    const std::string info = importer->get_info();
    EXPECT_EQ(info.substr(info.size() - std::string(tail).size()), tail);
  }
}

TEST_F(PictureImporter, SidesAreRoundedOnlyWhenNeeded) {
  // One side is rounded down and the other up, 640 and 480 both to 512, so the proportions survive
  // only in the float size.
  auto big = png_from(fixtures::png(640, 480, PNG_COLOR_TYPE_RGB, 3));
  EXPECT_EQ(big->get_pixel_width(), 512);
  EXPECT_EQ(big->get_pixel_height(), 512);
  EXPECT_EQ(big->get_width(), 640.0f);
  auto exact = png_from(fixtures::png(256, 128, PNG_COLOR_TYPE_RGB, 3));
  EXPECT_EQ(exact->get_pixel_width(), 256);
  EXPECT_EQ(exact->get_pixel_height(), 128);
  // Not resampled: the buffer is the decoded picture (bottom row first).
  EXPECT_EQ(exact->get_pixels()[0], fixtures::pattern(0, 127, 0));
  // Byte 3 * 255 + 1 is the second channel of the last pixel in the first stored row. That row is
  // row 127 of the picture, as the buffer runs from the bottom up.
  EXPECT_EQ(exact->get_pixels()[3 * 255 + 1], fixtures::pattern(255, 127, 1));
  // A side of one pixel is already a power of two and must stay 1 while the other side shrinks
  // from 300 to 256.
  auto strip = png_from(fixtures::png(300, 1, PNG_COLOR_TYPE_RGB, 3));
  EXPECT_EQ(strip->get_pixel_width(), 256);
  EXPECT_EQ(strip->get_pixel_height(), 1);
}

TEST_F(PictureImporter, JpegAndJpeg2000Results) {
  // The two sides move in opposite directions here: 800 goes up to 1024 and 600 goes down to 512.
  auto baseline = jpg_from(fixtures::jpeg(800, 600, 3));
  EXPECT_EQ(baseline->get_pixel_width(), 1024);
  EXPECT_EQ(baseline->get_pixel_height(), 512);
  EXPECT_EQ(std::string(baseline->get_info()).rfind("RGB 800x600x24 | ", 0), 0u);
  // A single gray component is spread over three channels, as with gray PNG files.
  auto gray = jpg_from(fixtures::jpeg(16, 16, 1));
  EXPECT_EQ(gray->get_pixel_bits(), 24);
  auto jp2 = jpg_from(fixtures::jpeg2000(16, 16, 3, 8, true));
  EXPECT_EQ(std::string(jp2->get_info()).rfind("RGB 16x16x24 | ", 0), 0u);
  // Deeper samples: 8-bit buffers and textures, the line gives the file's bits per pixel.
  auto deep = jpg_from(fixtures::jpeg2000(9, 7, 3, 12, false));
  // 12-bit samples end up as 8 bits in the buffer. The info line counts them as 16 bits each, so
  // three channels give 48.
  EXPECT_EQ(deep->get_pixel_bits(), 24);
  EXPECT_EQ(std::string(deep->get_info()).rfind("RGB 9x7x48 | ", 0), 0u) << deep->get_info();
  // Two components become four channels. The line calls the result RGBA with 4 * 16 = 64 bits,
  // where the PNG importer would write GRAYA.
  auto deep_gray_alpha = jpg_from(fixtures::jpeg2000(9, 7, 2, 16, false));
  EXPECT_EQ(deep_gray_alpha->get_pixel_bits(), 32);
  EXPECT_EQ(std::string(deep_gray_alpha->get_info()).rfind("RGBA 9x7x64 | ", 0), 0u) << deep_gray_alpha->get_info();
}

TEST_F(PictureImporter, SaveAndLoadRoundTrip) {
  auto original = png_from(fixtures::png(20, 12, PNG_COLOR_TYPE_RGB, 3));
  // The document holds the bytes of the picture file, not the decoded pixels, so the copy below
  // has to decode them again while loading.
  const auto document = chunks::saved(original.get());
  const auto inner = chunks::entry_children(document);
  // A loaded picture writes three chunks in this order: the name, a one-byte loaded flag and the
  // picture bytes. ASSERT guards the indexing that follows.
  ASSERT_EQ(inner.size(), 3u);
  EXPECT_EQ(inner[0].id, 0x1000u);
  EXPECT_EQ(inner[1].id, 0x2000u);
  EXPECT_EQ(inner[1].data, std::vector<uint8_t>{1});
  EXPECT_EQ(inner[2].id, 0x3000u);
  // The picture chunk begins with a 32-bit byte count, which must equal the size the importer
  // reports for its stored data.
  EXPECT_EQ(chunks::u32_at(inner[2].data.data()), original->get_picture_data().get_file_size());

  ReleasablePtr<PngImporterC> copy(new PngImporterC());
  // A complete load ends with CHUNK_END, so in these tests that status means success and not an
  // error.
  EXPECT_EQ(chunks::load_into(document, copy.get()), CHUNK_END);
  EXPECT_STREQ(copy->get_filename(), original->get_filename());
  EXPECT_STREQ(copy->get_info(), original->get_info());
  // 2 is the PNG colour type for RGB without a palette or alpha.
  EXPECT_EQ(copy->get_colour_type(), 2);
  ASSERT_EQ(copy->get_pixel_width(), 16);
  // 20 and 12 both round to 16, so this compares the whole buffer of 768 bytes. Equal pixels show
  // that decoding and resampling give the same result from a document as from a file.
  EXPECT_EQ(0, std::memcmp(copy->get_pixels(), original->get_pixels(), 16 * 16 * 3));
}

TEST_F(PictureImporter, UnloadedImporterSavesNameAndFlagOnly) {
  ReleasablePtr<PngImporterC> importer(new PngImporterC());
  // The name is longer than the 255 characters that a saved entry keeps, so the same test also
  // covers the cut.
  const std::string long_name(300, 'n');
  EXPECT_FALSE(importer->load_file((testing::TempDir() + "/missing/" + long_name).c_str(), nullptr));
  EXPECT_STREQ(importer->get_info(), "error loading file");
  const auto document = chunks::saved(importer.get());
  const auto inner = chunks::entry_children(document);
  // With no picture there is no 0x3000 chunk; the flag of 0 tells the loader not to expect one.
  ASSERT_EQ(inner.size(), 2u);
  // The name is cut to 255 characters, and the chunk holds two bytes besides them.
  EXPECT_EQ(inner[0].data.size(), 2u + 255u);
  EXPECT_EQ(inner[1].data, std::vector<uint8_t>{0});
  // Such an entry loads again, as an empty picture.
  ReleasablePtr<PngImporterC> again(new PngImporterC());
  EXPECT_EQ(chunks::load_into(document, again.get()), CHUNK_END);
  EXPECT_STREQ(again->get_info(), "error loading file");
  EXPECT_EQ(again->get_pixels(), nullptr);
  EXPECT_EQ(again->get_width(), 0.0f);
}

TEST_F(PictureImporter, BadStoredEntries) {
  // Entries hold PNG data without its 8-byte signature, so the fixture has to drop it before the
  // bytes can stand in for a stored picture.
  const auto stored = fixtures::without_signature(fixtures::png(64, 64, PNG_COLOR_TYPE_RGB, 3));
  // Builds a picture chunk whose byte count, low byte first, is given apart from the bytes
  // themselves. That lets a case claim more data than it carries, such as 0xFFFFFFF0 in front of
  // three bytes.
  auto bytes_chunk = [](uint32_t size, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(size >> (8 * i)));
    data.insert(data.end(), bytes.begin(), bytes.end());
    return chunks::ChunkC{0x3000, 1, data};
  };
  const std::vector<uint8_t> half(stored.begin(), stored.begin() + stored.size() / 2);
  struct CaseC {
    std::string name;
    std::vector<chunks::ChunkC> entry;
    // CHUNK_READ_ERROR is expected where the byte count runs past the chunk, and
    // PICTURE_DECODE_FAILED where the bytes could be read, or were absent, but gave no picture.
    int expected;
  };
  const std::vector<CaseC> cases = {
      {"bytes cut in the picture data",
       {{0x2000, 1, {1}}, bytes_chunk(static_cast<uint32_t>(half.size()), half)},
       PICTURE_DECODE_FAILED},
      {"stored size larger than its chunk", {{0x2000, 1, {1}}, bytes_chunk(0xFFFFFFF0u, {1, 2, 3})}, CHUNK_READ_ERROR},
      {"loaded flag without bytes", {{0x2000, 1, {1}}}, PICTURE_DECODE_FAILED},
      {"bytes of another version are skipped", {{0x2000, 1, {1}}, {0x3000, 2, {}}}, PICTURE_DECODE_FAILED},
      {"jpeg bytes in a png entry",
       {{0x2000, 1, {1}}, bytes_chunk(10, std::vector<uint8_t>(10, 0xFF))},
       PICTURE_DECODE_FAILED},
  };
  for (const CaseC& tc : cases) {
    SCOPED_TRACE(tc.name);
    ReleasablePtr<PngImporterC> importer(new PngImporterC());
    EXPECT_EQ(chunks::load_into(chunks::wrap_raw(tc.entry), importer.get()), tc.expected);
    // Whatever the status, a failed load must leave no half-filled buffer behind.
    EXPECT_EQ(importer->get_pixels(), nullptr);
  }
  // A chunk header that claims more than the data holds does not lift the limit.
  auto lying = chunks::wrap_raw({{0x2000, 1, {1}}, bytes_chunk(0x7FFFFFF0u, {1, 2, 3})});
  // Steps over the document signature, the 12-byte header of the entry and the whole flag chunk
  // (12 bytes of header and 1 of data). The last 8 bytes are the id and version of the picture
  // chunk, so the offset lands on its size field.
  const size_t size_field = DOCUMENT_SIGNATURE_LENGTH + 12 + 13 + 8;
  // Proves the offset by looking for the picture chunk's id 8 bytes earlier. If the layout
  // changed, the loop below would otherwise overwrite some other field.
  ASSERT_EQ(chunks::u32_at(lying.data() + size_field - 8), 0x3000u);
  for (int i = 0; i < 4; ++i) lying[size_field + i] = static_cast<uint8_t>(0x7FFFFFFFu >> (8 * i));
  ReleasablePtr<PngImporterC> fooled(new PngImporterC());
  EXPECT_EQ(chunks::load_into(lying, fooled.get()), CHUNK_READ_ERROR);

  ReleasablePtr<JpgImporterC> jpg(new JpgImporterC());
  // The 64 bytes are all present, so reading the chunk succeeds and the failure has to come from
  // the decoder, which finds neither JPEG nor JPEG 2000 data.
  EXPECT_EQ(
      chunks::load_into(chunks::wrap_raw({{0x2000, 1, {1}}, bytes_chunk(64, std::vector<uint8_t>(64, 7))}), jpg.get()),
      PICTURE_DECODE_FAILED);
}

TEST_F(PictureImporter, FilesFromDisk) {
  auto png_file = fixtures::png(4, 4, PNG_COLOR_TYPE_RGB, 3);
  auto not_png = png_file;
  // Changes one byte of the signature and leaves the rest of the file valid, so the signature
  // check alone can refuse it.
  not_png[1] = 'X';
  ReleasablePtr<PngImporterC> png(new PngImporterC());
  EXPECT_FALSE(png->load_file(write_file("bad.png", not_png).c_str(), nullptr));
  // Two bytes are fewer than the signature needs, so the file ends before the comparison can be
  // complete.
  EXPECT_FALSE(png->load_file(write_file("short.png", {0x89, 0x50}).c_str(), nullptr));
  // The importer that has just refused two files takes a good one, so a failed load must not leave
  // a state that blocks the next.
  EXPECT_TRUE(png->load_file(write_file("good.png", png_file).c_str(), nullptr));
  // The PNG importer stores the file without its signature; the JPEG importer stores it whole.
  EXPECT_EQ(png->get_picture_data().get_file_size(), png_file.size() - 8);
  const auto jpeg_file = fixtures::jpeg(8, 8, 3);
  auto jpg = jpg_from(jpeg_file);
  EXPECT_EQ(jpg->get_picture_data().get_file_size(), jpeg_file.size());
  ReleasablePtr<JpgImporterC> garbage(new JpgImporterC());
  EXPECT_FALSE(garbage->load_file(write_file("g.jp2", std::vector<uint8_t>(100, 3)).c_str(), nullptr));
  EXPECT_STREQ(garbage->get_info(), "error loading file");
}

TEST_F(PictureImporter, FilesFromMemory) {
  const auto png_file = fixtures::png(4, 4, PNG_COLOR_TYPE_RGB, 3);
  ReleasablePtr<PngImporterC> png(new PngImporterC());
  EXPECT_TRUE(png->import_memory("sky.png", png_file.data(), png_file.size()));
  // The name passed in is kept as the file name although no such file exists on disk.
  EXPECT_STREQ(png->get_filename(), "sky.png");
  EXPECT_EQ(png->get_picture_data().get_file_size(), png_file.size() - 8);
  const auto jpeg_file = fixtures::jpeg(4, 4, 3);
  EXPECT_FALSE(png->import_memory("sky.jpg", jpeg_file.data(), jpeg_file.size()));  // no PNG signature
  // The failed import replaces the info line of the picture that had loaded just before.
  EXPECT_STREQ(png->get_info(), "error loading file");
  ReleasablePtr<JpgImporterC> jpg(new JpgImporterC());
  EXPECT_TRUE(jpg->import_memory("sky.jpg", jpeg_file.data(), jpeg_file.size()));
  EXPECT_EQ(jpg->get_pixel_bits(), 24);
}

TEST_F(PictureImporter, UndoCopySharesTheBuffers) {
  auto original = png_from(fixtures::png(8, 8, PNG_COLOR_TYPE_RGB_ALPHA, 4));
  ReleasablePtr<EditableC> undo(original->clone());
  // clone() hands back the base type, and the cast confirms that the copy is again a PNG importer.
  auto* copy = dynamic_cast<PngImporterC*>(undo.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->get_original(), original.get());
  // Compares the pointers, not the contents: the copy refers to the same buffer instead of
  // duplicating it.
  EXPECT_EQ(copy->get_pixels(), original->get_pixels());
  EXPECT_EQ(copy->get_colour_type(), 6);
  EXPECT_STREQ(copy->get_info(), original->get_info());
  // The buffers outlive the importer they came from while a copy holds them.
  const uint8_t first = original->get_pixels()[0];
  original.reset();
  EXPECT_EQ(copy->get_pixels()[0], first);
}

TEST_F(PictureImporter, NoTextureWithoutAContextSoTheNextBindUploads) {
  // An OpenGL device in the list but no current GL context: no texture name is made.
  DeviceListC devices;
  devices.add_device(new FakeDeviceDriverC(nullptr, CLASS_OPENGL_DEVICEDRIVER));
  auto importer = png_from(fixtures::png(4, 4, PNG_COLOR_TYPE_RGB, 3));
  importer->initialize(1, &devices, nullptr);
  EXPECT_EQ(importer->get_picture_data().get_texture(), 0u);
  // Starts as false, so the check below passes only if the bind sets it.
  bool uploaded = false;
  EXPECT_EQ(importer->bind_texture_name(nullptr, &uploaded), 0u);
  EXPECT_TRUE(uploaded);  // still no texture: each bind tries to make one
}

TEST_F(PictureImporter, ImportableAnswers) {
  // Nothing is loaded in this test: a fresh importer must answer these questions by itself, and
  // its file name is an empty string rather than null.
  ReleasablePtr<PngImporterC> png(new PngImporterC());
  ReleasablePtr<JpgImporterC> jpg(new JpgImporterC());
  EXPECT_EQ(png->get_class_id(), ClassIdC(0x66600003, 0x10));
  EXPECT_EQ(jpg->get_class_id(), ClassIdC(0x66600004, 0x10));
  EXPECT_STREQ(png->get_class_name(), "KVR PNG Image");
  EXPECT_STREQ(jpg->get_class_name(), "KVR JPG Image");
  EXPECT_EQ(png->get_super_class_id(), SuperClassIdC(SUPERCLASS_IMAGEIMPORT));
  EXPECT_EQ(png->get_preferred_effect(), ClassIdC(0x66600000, 0x10));
  EXPECT_EQ(png->get_duration(nullptr), -1);
  EXPECT_EQ(png->get_start_time(nullptr), 0.0f);
  EXPECT_EQ(png->get_end_time(nullptr), 0.0f);
  EXPECT_STREQ(png->get_filename(), "");
}

TEST(PictureImporterDesc, Answers) {
  struct CaseC {
    PluginClass::ClassDescC* desc;
    ClassIdC id;
    const char* name;
    const char* description;
    std::vector<std::string> extensions;
  };
  const std::vector<CaseC> cases = {
      {get_png_importer_desc(), {0x66600003, 0x10}, "KVR PNG Image", "KVR PNG Image Importer", {"png"}},
      {get_jpg_importer_desc(),
       {0x66600004, 0x10},
       "KVR JPG Image",
       "KVR JPG/JPEG-2000 Importer",
       {"jpg", "jp2", "jpc", "j2k", "j2c", "jpx"}},
  };
  for (const CaseC& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(tc.desc->get_class_type(), CLASS_TYPE_IMPORTER);
    EXPECT_EQ(tc.desc->get_class_id(), tc.id);
    EXPECT_EQ(tc.desc->get_super_class_id(), SuperClassIdC(SUPERCLASS_IMAGEIMPORT));
    EXPECT_STREQ(tc.desc->get_name(), tc.name);
    EXPECT_STREQ(tc.desc->get_description(), tc.description);
    ASSERT_EQ(tc.desc->get_extension_count(), static_cast<int>(tc.extensions.size()));
    for (size_t i = 0; i < tc.extensions.size(); ++i)
      EXPECT_EQ(tc.desc->get_extension(static_cast<int>(i)), tc.extensions[i]);
    // The index just past the last extension and the index -1 both give null, so a caller may walk
    // the list until it ends.
    EXPECT_EQ(tc.desc->get_extension(static_cast<int>(tc.extensions.size())), nullptr);
    EXPECT_EQ(tc.desc->get_extension(-1), nullptr);
    EXPECT_EQ(tc.desc->get_required_device_count(), 1);
    EXPECT_EQ(tc.desc->get_required_device(0), CLASS_OPENGL_DEVICEDRIVER);
    // Past the last required device the answer is NULL_CLASSID, the counterpart of the null
    // extension above.
    EXPECT_EQ(tc.desc->get_required_device(1), NULL_CLASSID);
    ReleasablePtr<ReleasableObjectC> object(tc.desc->create());
    auto* importer = dynamic_cast<ImportableC*>(object.get());
    ASSERT_NE(importer, nullptr);
    // The descriptor and the object it creates must agree on the class ID, or an object saved
    // under one ID could not be created again through the other.
    EXPECT_EQ(importer->get_class_id(), tc.id);
  }
}

}  // namespace
