// What the pictures of a document may make the player hold: the cap on a
// stored file, the bound on the decoded pictures together, and allocations
// that fail. Each refusal leaves that one entry out.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/document/chunk_reader.h"
#include "core/document/releasable_object.h"
#include "platform/debug_output.h"
#include "plugins/image/jpg_importer.h"
#include "plugins/image/picture_memory_budget.h"
#include "plugins/image/png_importer.h"
#include "tests/plugins/image/chunk_fixtures.h"
#include "tests/plugins/image/picture_fixtures.h"
#include "tests/support/address_space_limit.h"

namespace {

std::vector<uint8_t> le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

std::vector<uint8_t> name_data(const std::string& name) {
  std::vector<uint8_t> data(2 + name.size());
  data[0] = static_cast<uint8_t>(name.size());
  data[1] = static_cast<uint8_t>(name.size() >> 8);
  std::copy(name.begin(), name.end(), data.begin() + 2);
  return data;
}

// An importer entry named name that stores the bytes.
std::vector<uint8_t> named_entry(const std::string& name, const std::vector<uint8_t>& stored) {
  std::vector<uint8_t> bytes = le32(static_cast<uint32_t>(stored.size()));
  bytes.insert(bytes.end(), stored.begin(), stored.end());
  return chunks::wrap_raw({{0x1000, 1, name_data(name)}, {0x2000, 1, {1}}, {0x3000, 1, bytes}});
}

template <class ImporterT>
ReleasablePtr<ImporterT> loaded(const std::string& name, const std::vector<uint8_t>& stored, int* result) {
  ReleasablePtr<ImporterT> importer(new ImporterT());
  *result = chunks::load_into(named_entry(name, stored), importer.get());
  return importer;
}

// A document file with one entry named name that stores stored_size bytes
// beginning with prefix (the rest reads as zeros and takes no disk space),
// followed by an entry that stores the small picture tail.
std::string sparse_document(const std::string& name, const std::vector<uint8_t>& prefix, uint32_t stored_size,
                            const std::vector<uint8_t>& tail) {
  static int counter = 0;
  const std::string path =
      testing::TempDir() + "picture_bounds_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".dmo";
  std::vector<uint8_t> head(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE + DOCUMENT_SIGNATURE_LENGTH);
  std::vector<uint8_t> inner;
  chunks::append_chunk(inner, 0x1000, 1, name_data(name));
  chunks::append_chunk(inner, 0x2000, 1, {1});
  const uint32_t bytes_chunk = 12 + 4 + stored_size;
  const uint32_t entry_size = 12 + static_cast<uint32_t>(inner.size()) + bytes_chunk;
  for (uint32_t v : {0x1000u, 1u, entry_size}) {
    const auto b = le32(v);
    head.insert(head.end(), b.begin(), b.end());
  }
  head.insert(head.end(), inner.begin(), inner.end());
  for (uint32_t v : {0x3000u, 1u, bytes_chunk, stored_size}) {
    const auto b = le32(v);
    head.insert(head.end(), b.begin(), b.end());
  }
  head.insert(head.end(), prefix.begin(), prefix.end());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return {};
  std::fwrite(head.data(), 1, head.size(), file);
  std::fseek(file, static_cast<long>(stored_size - prefix.size()), SEEK_CUR);
  const auto next = named_entry("tail.png", tail);
  std::fwrite(next.data() + DOCUMENT_SIGNATURE_LENGTH, 1, next.size() - DOCUMENT_SIGNATURE_LENGTH, file);
  std::fclose(file);
  return path;
}

// Loads the first entry of a document made by sparse_document into a PNG
// importer, then the second into another: the two results, or -1 when the
// document cannot be walked.
struct TwoEntriesC {
  int first = -1;
  int second = -1;
  bool first_has_pixels = true;
  bool second_has_pixels = false;
};

TwoEntriesC load_two_entries(const std::string& path) {
  TwoEntriesC out;
  ChunkReaderC reader;
  if (reader.open(path.c_str(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH) != 0) return out;
  ReleasablePtr<PngImporterC> first(new PngImporterC());
  ReleasablePtr<PngImporterC> second(new PngImporterC());
  if (reader.open_chunk() != CHUNK_OK) return out;
  out.first = first->load(&reader);
  out.first_has_pixels = first->get_pixels() != nullptr;
  if (reader.close_chunk() != CHUNK_OK || reader.open_chunk() != CHUNK_OK) return out;
  out.second = second->load(&reader);
  out.second_has_pixels = second->get_pixels() != nullptr;
  return out;
}

// The process's picture memory limit, changed for one test.
class ScopedPictureLimitC {
 public:
  explicit ScopedPictureLimitC(size_t limit) : m_old(PictureMemoryBudgetC::process().set_limit(limit)) {}
  ~ScopedPictureLimitC() { PictureMemoryBudgetC::process().set_limit(m_old); }

 private:
  size_t m_old;
};

TEST(PictureBounds, StoredFilesPastTheCapAreLeftOutAndTheDocumentGoesOn) {
  const auto small = fixtures::without_signature(fixtures::png(4, 4, PNG_COLOR_TYPE_RGB, 3));
  struct CaseC {
    std::string name;
    uint32_t stored_size;
  };
  // A good picture padded to one byte past the cap, and a 3.75 GB one: the
  // file really holds both, but neither is read.
  const std::vector<CaseC> cases = {
      {"one byte past", static_cast<uint32_t>(PICTURE_MAX_FILE_BYTES) + 1},
      {"3.75 GB", 0xF0000000u},
  };
  for (const CaseC& tc : cases) {
    SCOPED_TRACE(tc.name);
    const std::string path = sparse_document("huge.png", small, tc.stored_size, small);
    ASSERT_FALSE(path.empty());
    platform::DebugOutputCapture debug;
    const TwoEntriesC result = load_two_entries(path);
    std::remove(path.c_str());
    EXPECT_EQ(result.first, PICTURE_DECODE_FAILED);
    EXPECT_FALSE(result.first_has_pixels);
    EXPECT_NE(debug.text().find("Picture 'huge.png' left out: its file is larger than 256 MB."), std::string::npos)
        << debug.text();
    EXPECT_EQ(result.second, CHUNK_END);
    EXPECT_TRUE(result.second_has_pixels);
  }
}

TEST(PictureBounds, PicturesPastTheMemoryBoundAreLeftOutByName) {
  PictureMemoryBudgetC& budget = PictureMemoryBudgetC::process();
  const size_t at_start = budget.get_in_use();
  constexpr size_t kRgba64 = 64 * 64 * 4;
  const ScopedPictureLimitC limit(at_start + 3 * kRgba64);
  const auto rgba64 = fixtures::without_signature(fixtures::png(64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 4));
  platform::DebugOutputCapture debug;
  int result = -1;

  // A 50 x 50 picture keeps a buffer of 64 x 64: that is what it holds.
  auto a = loaded<PngImporterC>(
      "a.png", fixtures::without_signature(fixtures::png(50, 50, PNG_COLOR_TYPE_RGB_ALPHA, 4)), &result);
  EXPECT_EQ(result, CHUNK_END);
  EXPECT_EQ(budget.get_in_use(), at_start + kRgba64);
  auto b = loaded<PngImporterC>("b.png", rgba64, &result);
  EXPECT_EQ(result, CHUNK_END);
  auto c = loaded<PngImporterC>("c.png", rgba64, &result);
  EXPECT_EQ(result, CHUNK_END);
  EXPECT_EQ(budget.get_in_use(), at_start + 3 * kRgba64);
  EXPECT_EQ(debug.text(), "");

  // Undo copies share the buffers and hold nothing more.
  ReleasablePtr<EditableC> undo(c->clone());
  EXPECT_EQ(budget.get_in_use(), at_start + 3 * kRgba64);

  // Past the bound: left out, named on the debug output; the others stay.
  auto d = loaded<JpgImporterC>("d.jpg", fixtures::jpeg(8, 8, 3), &result);
  EXPECT_EQ(result, PICTURE_DECODE_FAILED);
  EXPECT_EQ(d->get_pixels(), nullptr);
  EXPECT_EQ(d->get_pixel_width(), 0);
  EXPECT_NE(debug.text().find("Picture 'd.jpg' left out: the pictures would hold more than"), std::string::npos)
      << debug.text();
  EXPECT_NE(c->get_pixels(), nullptr);
  EXPECT_FALSE(d->import_memory("d.jpg", fixtures::jpeg(8, 8, 3).data(), fixtures::jpeg(8, 8, 3).size()));

  // A picture given up makes room once its last holder lets go.
  c.reset();
  d = loaded<JpgImporterC>("d.jpg", fixtures::jpeg(8, 8, 3), &result);
  EXPECT_EQ(result, PICTURE_DECODE_FAILED);
  undo.reset();
  d = loaded<JpgImporterC>("d.jpg", fixtures::jpeg(8, 8, 3), &result);
  EXPECT_EQ(result, CHUNK_END);
  EXPECT_EQ(budget.get_in_use(), at_start + 2 * kRgba64 + 8 * 8 * 3);

  a.reset();
  b.reset();
  d.reset();
  EXPECT_EQ(budget.get_in_use(), at_start);
}

TEST(PictureBounds, AllocationsThatFailLeaveTheEntryOut) {
  if (!test_support::kAllocationFailuresObservable) GTEST_SKIP() << "the sanitizer runtime dies on a failed allocation";
  constexpr size_t kHeadroom = size_t{64} << 20;
  // 8192 x 4096 gray decodes to 96 MB of RGB pixels; the file is a few hundred KB.
  pictures::PngPictureC flat;
  flat.width = 8192;
  flat.height = 4096;
  flat.colour_type = PNG_COLOR_TYPE_GRAY;
  flat.samples.assign(static_cast<size_t>(flat.width) * flat.height, 0);
  const auto big_png = fixtures::without_signature(pictures::encode_png(flat));
  flat.samples = {};
  ASSERT_FALSE(big_png.empty());
  const auto small = fixtures::without_signature(fixtures::png(4, 4, PNG_COLOR_TYPE_RGB, 3));
  const std::string big_file = sparse_document("big.png", small, 200u << 20, small);
  ASSERT_FALSE(big_file.empty());

  // Exit codes of the child: 0 when the entry was left out and the next one loaded.
  const int pixels = test_support::run_with_address_space_headroom(kHeadroom, [&] {
    int result = -1;
    auto importer = loaded<PngImporterC>("big.png", big_png, &result);
    if (result != PICTURE_DECODE_FAILED || importer->get_pixels() != nullptr) return 1;
    loaded<PngImporterC>("small.png", small, &result);
    return result == CHUNK_END ? 0 : 2;
  });
  EXPECT_EQ(pixels, 0) << "decoded pixels that cannot be had";
  const int stored = test_support::run_with_address_space_headroom(kHeadroom, [&] {
    const TwoEntriesC result = load_two_entries(big_file);
    if (result.first != PICTURE_DECODE_FAILED || result.first_has_pixels) return 1;
    return result.second == CHUNK_END && result.second_has_pixels ? 0 : 2;
  });
  std::remove(big_file.c_str());
  EXPECT_EQ(stored, 0) << "a stored file that cannot be had";
}

}  // namespace
