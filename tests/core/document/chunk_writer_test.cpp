/*
 * Checks the chunk format from three sides: against hand-written bytes, between the memory and
 * file writers, and by reading a written file back. The cases rest on strict nesting, because a
 * chunk's size is known only when end_chunk runs and has to be filled into a header already
 * written. Failures are expected as status codes, both for calls out of order and for a device
 * that refuses the data.
 */
#include "core/document/chunk_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/document/chunk_reader.h"
#include "core/document/file_chunk_writer.h"
#include "core/document/memory_chunk_reader.h"
#include "core/document/memory_chunk_writer.h"
#include "core/registry/class_id.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/sf_writer_XXXXXX";
    m_path = mkdtemp(pattern);
  }
  ~TempDir() {
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  std::string file(const char* name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

Bytes read_file(const std::string& path) {
  // A file that cannot be opened gives an empty vector, so a missing file shows up as a byte
  // mismatch in the caller.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Nested chunks with every value form.
void write_sample(ChunkWriterC& w) {
  // The signature is three raw bytes with no length or chunk header; a reader has to be opened
  // with the same three bytes to get past it.
  w.write("SIG", 3);
  w.begin_chunk(0xA0, 7);
  w.write_u32(0xDEADBEEF);
  w.begin_chunk(0xB0, 8);
  w.write_class_id(ClassIdC(0x76cdb4ad, 0xc1eb4839));
  w.write_string("Fractal");
  w.write_i32(-5);
  w.write_float(0.5f);
  w.write_double(-2.25);
  w.write_u16(0xBEEF);
  w.write_u8(0x7F);
  w.end_chunk();
  // An empty chunk placed last, so that reading it back covers both a zero size and the end of the
  // data.
  w.begin_chunk(0xB1, 9);
  w.end_chunk();
  w.end_chunk();
}

}  // namespace

TEST(ChunkWriterTest, PatchesSizesOfNestedChunks) {
  MemoryChunkWriterC w;
  w.begin_chunk(0x2000, 0x10001);
  w.write_u8(0xAA);
  w.begin_chunk(0x1000, 1);
  EXPECT_EQ(w.get_chunk_depth(), 2);
  w.write("xyz", 3);
  EXPECT_EQ(w.end_chunk(), CHUNK_WRITE_OK);
  EXPECT_EQ(w.end_chunk(), CHUNK_WRITE_OK);
  EXPECT_EQ(w.end_chunk(), CHUNK_WRITE_NOT_OPEN);
  // Each header is id, version and size, four little-endian bytes apiece, and the size counts the
  // header itself. The inner chunk is 12 + 3 = 15 (0x0F); the outer one is 12 + 1 + 15 = 28
  // (0x1C), which is the whole buffer.
  const Bytes expected = {0x00, 0x20, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x1C, 0x00, 0x00, 0x00, 0xAA, 0x00,
                          0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 'x',  'y',  'z'};
  EXPECT_EQ(w.get_data(), expected);
}

TEST(ChunkWriterTest, StringsAreCutToTheirLimits) {
  MemoryChunkWriterC w;
  const std::string name(300, 'n');
  EXPECT_EQ(w.write_name(name.c_str()), CHUNK_WRITE_OK);
  // Two bytes of little-endian length come before the text, and the 300 characters are cut to 255.
  ASSERT_EQ(w.size(), 2u + 255u);
  EXPECT_EQ(w.data()[0], 255);
  EXPECT_EQ(w.data()[1], 0);

  w.clear();
  const std::string text(70000, 't');
  EXPECT_EQ(w.write_string(text.c_str()), CHUNK_WRITE_OK);
  // write_string has a higher limit than write_name: the largest length its 16-bit prefix can
  // hold, so 70000 becomes 65535.
  ASSERT_EQ(w.size(), 2u + 0xFFFFu);
  EXPECT_EQ(w.data()[0], 0xFF);
  EXPECT_EQ(w.data()[1], 0xFF);

  w.clear();
  // A null string is written as an empty one: a zero length and no text.
  EXPECT_EQ(w.write_string(nullptr), CHUNK_WRITE_OK);
  EXPECT_EQ(w.get_data(), (Bytes{0, 0}));
}

TEST(ChunkWriterTest, FileAndMemoryWritersAgreeAndReadBack) {
  TempDir dir;
  MemoryChunkWriterC memory;
  write_sample(memory);
  FileChunkWriterC file;
  ASSERT_EQ(file.open(dir.file("sample.bin").c_str()), CHUNK_WRITE_OK);
  write_sample(file);
  ASSERT_EQ(file.close(), CHUNK_WRITE_OK);
  ASSERT_EQ(read_file(dir.file("sample.bin")), memory.get_data());

  ChunkReaderC reader;
  ASSERT_EQ(reader.open(dir.file("sample.bin").c_str(), "SIG", 3), CHUNK_OK);
  ASSERT_EQ(reader.open_chunk(), CHUNK_OK);
  EXPECT_EQ(reader.get_chunk_id(), 0xA0u);
  EXPECT_EQ(reader.get_chunk_version(), 7u);
  std::uint32_t word = 0;
  ASSERT_EQ(reader.read_u32(word), CHUNK_OK);
  EXPECT_EQ(word, 0xDEADBEEFu);
  ASSERT_EQ(reader.open_chunk(), CHUNK_OK);
  ClassIdC id;
  char name[256];
  std::int32_t i = 0;
  float f = 0;
  double d = 0;
  std::uint16_t u16 = 0;
  std::uint8_t u8 = 0;
  ASSERT_EQ(reader.read_class_id(id), CHUNK_OK);
  ASSERT_EQ(reader.read_string(name), CHUNK_OK);
  ASSERT_EQ(reader.read_i32(i), CHUNK_OK);
  ASSERT_EQ(reader.read_float(f), CHUNK_OK);
  ASSERT_EQ(reader.read_double(d), CHUNK_OK);
  ASSERT_EQ(reader.read_u16(u16), CHUNK_OK);
  ASSERT_EQ(reader.read_u8(u8), CHUNK_OK);
  EXPECT_EQ(id, ClassIdC(0x76cdb4ad, 0xc1eb4839));
  EXPECT_STREQ(name, "Fractal");
  EXPECT_EQ(i, -5);
  EXPECT_EQ(f, 0.5f);
  EXPECT_EQ(d, -2.25);
  EXPECT_EQ(u16, 0xBEEF);
  EXPECT_EQ(u8, 0x7F);
  // The position is past the signature (3), the outer header (12), the u32 (4) and the inner
  // header (12). What remains is the payload, so the reader reports sizes without the 12 header
  // bytes that the stored size includes.
  EXPECT_EQ(reader.get_chunk_size(), reader.get_position() - 3 - 12 - 4 - 12);
  ASSERT_EQ(reader.close_chunk(), CHUNK_OK);
  ASSERT_EQ(reader.open_chunk(), CHUNK_OK);
  EXPECT_EQ(reader.get_chunk_id(), 0xB1u);
  EXPECT_EQ(reader.get_chunk_size(), 0u);
  // The inner chunk ends with the data: closing it ends the outer walk too.
  ASSERT_EQ(reader.close_chunk(), CHUNK_OK);
  EXPECT_EQ(reader.get_status(), CHUNK_END);
  EXPECT_EQ(reader.open_chunk(), CHUNK_END);
  EXPECT_EQ(reader.close_chunk(), CHUNK_END);
}

TEST(FileChunkWriterTest, ReportsFailures) {
  TempDir dir;
  FileChunkWriterC w;
  EXPECT_EQ(w.write_u32(1), CHUNK_WRITE_NOT_OPEN);
  EXPECT_EQ(w.close(), CHUNK_WRITE_NOT_OPEN);
  EXPECT_EQ(w.open(dir.file("missing/doc.dmo").c_str()), CHUNK_WRITE_ERROR);

  ASSERT_EQ(w.open(dir.file("doc.dmo").c_str()), CHUNK_WRITE_OK);
  // A second open while a file is open is refused with the same code as a call on a closed writer.
  EXPECT_EQ(w.open(dir.file("other.dmo").c_str()), CHUNK_WRITE_NOT_OPEN);
  EXPECT_EQ(w.end_chunk(), CHUNK_WRITE_NOT_OPEN);
  w.begin_chunk(1, 1);
  EXPECT_EQ(w.close(), CHUNK_WRITE_NOT_OPEN);  // a chunk was left open

  FileChunkWriterC full;
  // On Linux this device opens normally but fails every write for lack of space. Where it cannot
  // be opened, the check is skipped.
  if (full.open("/dev/full") == CHUNK_WRITE_OK) {
    const std::vector<char> block(1 << 16, 'x');
    int result = CHUNK_WRITE_OK;
    // Up to 64 blocks of 64 KiB, 4 MiB in all. Buffering may delay the error, so it is accepted
    // either from a write or from the close that flushes.
    for (int i = 0; i < 64 && result == CHUNK_WRITE_OK; ++i) result = full.write(block.data(), block.size());
    const int closed = full.close();
    EXPECT_TRUE(result == CHUNK_WRITE_ERROR || closed == CHUNK_WRITE_ERROR);
  }
}
