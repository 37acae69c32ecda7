// Loading pictures through the importers (chunk reading, decoding, bringing
// the sides to powers of two) next to decoding the same files with the
// libraries alone, to show the importers' own overhead.

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "plugins/image/jpg_importer.h"
#include "plugins/image/png_importer.h"
#include "tests/plugins/image/importer_fixtures.h"

namespace {

// Each pass of the timing loop handles this many copies of three formats, 24 pictures in all.
constexpr int kCopies = 8;

struct FilesC {
  std::vector<uint8_t> png, jpeg, jp2;
};

// 300 x 200 pictures: not powers of two, so the importers also resample.
const FilesC& files() {
  // The pictures are encoded once, on the first call, and kept until the program ends, so both
  // benchmarks work on identical bytes.
  static const FilesC f = [] {
    FilesC out;
    out.png = fixtures::png(300, 200, PNG_COLOR_TYPE_RGB, 3);
    out.jpeg = fixtures::jpeg(300, 200, 3);
    out.jp2 = fixtures::jpeg2000(300, 200, 3, 8, true);
    return out;
  }();
  return f;
}

void BM_ImportersLoadDocumentEntries(benchmark::State& state) {
  // The entries are built before the timed loop. PNG data goes in without its signature and JPEG
  // data goes in whole, because that is how the two importers store their files.
  const std::vector<uint8_t> png_entry = fixtures::importer_entry(fixtures::without_signature(files().png));
  const std::vector<uint8_t> jpeg_entry = fixtures::importer_entry(files().jpeg);
  const std::vector<uint8_t> jp2_entry = fixtures::importer_entry(files().jp2);
  for (auto _ : state) {
    for (int i = 0; i < kCopies; ++i) {
      // New importers for each copy make each load start from an empty object; creating and
      // releasing them is part of the measured time.
      ReleasablePtr<PngImporterC> png(new PngImporterC());
      ReleasablePtr<JpgImporterC> jpeg(new JpgImporterC());
      ReleasablePtr<JpgImporterC> jp2(new JpgImporterC());
      benchmark::DoNotOptimize(chunks::load_into(png_entry, png.get()));
      benchmark::DoNotOptimize(chunks::load_into(jpeg_entry, jpeg.get()));
      benchmark::DoNotOptimize(chunks::load_into(jp2_entry, jp2.get()));
    }
  }
  // Counts pictures, not passes, so that the rate can be compared directly with the library
  // benchmark.
  state.SetItemsProcessed(state.iterations() * kCopies * 3);
}
BENCHMARK(BM_ImportersLoadDocumentEntries)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> libpng_decode(const std::vector<uint8_t>& file) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  // libpng refuses the structure unless the version is set before the first call.
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint8_t> pixels;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    // The format has to be chosen before the size is computed, since PNG_IMAGE_SIZE depends on it:
    // 300 * 200 * 3 = 180000 bytes here.
    image.format = PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  }
  png_image_free(&image);
  return pixels;
}

std::vector<uint8_t> libjpeg_decode(const std::vector<uint8_t>& file) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  // The error handler must be in place before the decompressor is created, because creation itself
  // can report errors through it.
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  // Reading the header sets a default output colour space, so this has to come after it and before
  // decompression starts.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  std::vector<uint8_t> pixels(static_cast<size_t>(info.output_width) * info.output_height * 3);
  // libjpeg advances output_scanline with each row it delivers, so the row pointer is worked out
  // anew in each pass.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + static_cast<size_t>(info.output_scanline) * info.output_width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return pixels;
}

// A read position over bytes owned by the caller, shared by the three stream callbacks below.
struct StreamC {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

// Delivers at most what is left: with 300 bytes remaining, a request for 1000 returns 300. The
// next call returns -1, which OpenJPEG takes as the end of the stream, whereas 0 would not say so.
OPJ_SIZE_T read_stream(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<StreamC*>(user);
  const size_t left = s->bytes->size() - s->at;
  if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
  const size_t n = count < left ? count : left;
  std::memcpy(buffer, s->bytes->data() + s->at, n);
  s->at += n;
  return n;
}

OPJ_OFF_T skip_stream(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<StreamC*>(user);
  s->at += static_cast<size_t>(count);
  return count;
}

OPJ_BOOL seek_stream(OPJ_OFF_T at, void* user) {
  static_cast<StreamC*>(user)->at = static_cast<size_t>(at);
  return OPJ_TRUE;
}

int openjpeg_decode(const std::vector<uint8_t>& file) {
  StreamC source{&file, 0};
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  // No release function is given, because the source is a local variable that outlives the stream.
  opj_stream_set_user_data(stream, &source, nullptr);
  // OpenJPEG cannot find the length through the callbacks, so it has to be told.
  opj_stream_set_user_data_length(stream, file.size());
  opj_stream_set_read_function(stream, read_stream);
  opj_stream_set_skip_function(stream, skip_stream);
  opj_stream_set_seek_function(stream, seek_stream);
  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_setup_decoder(codec, &parameters);
  opj_image_t* image = nullptr;
  int first = 0;
  // The header call creates the image that the decoder then fills. Returning one sample gives the
  // caller a result that depends on the decoding.
  if (opj_read_header(stream, codec, &image) && opj_decode(codec, stream, image)) first = image->comps[0].data[0];
  opj_image_destroy(image);
  opj_destroy_codec(codec);
  opj_stream_destroy(stream);
  return first;
}

void BM_LibrariesAloneDecodeTheSameFiles(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kCopies; ++i) {
      benchmark::DoNotOptimize(libpng_decode(files().png));
      benchmark::DoNotOptimize(libjpeg_decode(files().jpeg));
      benchmark::DoNotOptimize(openjpeg_decode(files().jp2));
    }
  }
  // The same count as in the importer benchmark, which keeps the two rates comparable.
  state.SetItemsProcessed(state.iterations() * kCopies * 3);
}
BENCHMARK(BM_LibrariesAloneDecodeTheSameFiles)->Unit(benchmark::kMillisecond);

}  // namespace
