/*
 * Checks the chunk reader on documents made of a signature followed by chunks, each with a 12-byte
 * header of id, version and stored size. The ReaderTest cases run twice, once through a file and
 * once through a memory block, and expect the same answers except where a test asks which reader
 * it has. Small builders put the documents together, including ones whose stored size disagrees
 * with the data. Much of the checking is about which results are sticky, meaning that later calls
 * repeat them, and which are reported once. The plain tests at the end cover what belongs to one
 * reader, such as file open failures and the clamping of memory positions.
 */
#include "core/document/chunk_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/document/memory_chunk_reader.h"
#include "core/registry/class_id.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fourteen characters plus the terminator. The tests pass the length 14, so the terminator is not
// part of the signature.
const char kSignature[] = "BRASK|VELDRANE";

// The signature, then creator 0x3000 "abc" and music 0x4000 "m.mp3", both version 0x10001.
const Bytes kTwoChunkDocument = {
    'B',  'R',  'A',  'S',  'K',  '|',  'V',  'E',  'L',  'D',  'R',  'A', 'N', 'E', 0x00, 0x30, 0x00,
    0x00, 0x01, 0x00, 0x01, 0x00, 0x11, 0x00, 0x00, 0x00, 0x03, 0x00, 'a', 'b', 'c', 0x00, 0x40, 0x00,
    0x00, 0x01, 0x00, 0x01, 0x00, 0x13, 0x00, 0x00, 0x00, 0x05, 0x00, 'm', '.', 'm', 'p',  '3',
};

// Lowest byte first, whatever the machine's own order: 0x12345678 becomes 78 56 34 12.
void append_u32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes signature() {
  return Bytes(kSignature, kSignature + 14);
}

// A chunk header with the given stored size followed by the payload.
Bytes chunk(std::uint32_t id, std::uint32_t version, const Bytes& payload, std::uint32_t stored_size) {
  Bytes b;
  append_u32(b, id);
  append_u32(b, version);
  // Written as given, without a check against the payload, so a test can declare a size that is
  // too small or too large.
  append_u32(b, stored_size);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// The stored size includes the header: a payload of 3 bytes gives 15, an empty one 12.
Bytes chunk(std::uint32_t id, std::uint32_t version, const Bytes& payload) {
  return chunk(id, version, payload, static_cast<std::uint32_t>(payload.size() + 12));
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A 16-bit length, low byte first, then the characters without a terminator: "abc" becomes 03 00
// 61 62 63. Only the low 16 bits of the size are kept, so texts must stay below 65536 bytes.
Bytes string_bytes(const std::string& s) {
  Bytes b;
  b.push_back(static_cast<std::uint8_t>(s.size()));
  b.push_back(static_cast<std::uint8_t>(s.size() >> 8));
  for (char c : s) b.push_back(static_cast<std::uint8_t>(c));
  return b;
}

enum class Kind { File, Memory };

// Opens the same bytes in the file reader or the memory reader.
class ReaderTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into its argument, so this must be a writable array and not a
    // pointer to a literal. Each test gets a folder of its own.
    char pattern[] = "/tmp/sf_chunks_XXXXXX";
    m_dir = mkdtemp(pattern);
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed removal here instead of throwing out of the
    // teardown.
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }

  int open(const Bytes& bytes) {
    // Kept in a member because the memory reader receives a pointer to these bytes, which must
    // stay valid after this method returns.
    m_data = bytes;
    if (GetParam() == Kind::Memory) {
      auto memory = std::make_unique<MemoryChunkReaderC>();
      const int result = memory->open_memory(m_data.data(), m_data.size(), kSignature, 14);
      // Stored whatever the result, so a test can still question the reader after a refused open.
      m_reader = std::move(memory);
      return result;
    }
    const std::string path = m_dir + "/doc.dmo";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(m_data.data(), 1, m_data.size(), f);
    std::fclose(f);
    m_reader = std::make_unique<ChunkReaderC>();
    return m_reader->open(path.c_str(), kSignature, 14);
  }

  ChunkReaderC& r() { return *m_reader; }

  std::string m_dir;
  Bytes m_data;
  std::unique_ptr<ChunkReaderC> m_reader;
};

// Runs each ReaderTest case once per kind; the lambda puts "File" or "Memory" into the test name,
// so a failure shows which reader it came from.
INSTANTIATE_TEST_SUITE_P(BothReaders, ReaderTest, ::testing::Values(Kind::File, Kind::Memory),
                         [](const auto& info) { return info.param == Kind::File ? "File" : "Memory"; });

}  // namespace

TEST_P(ReaderTest, WalksAHandWrittenDocumentToItsStickyEnd) {
  ASSERT_EQ(open(kTwoChunkDocument), CHUNK_OK);
  EXPECT_EQ(r().get_size(), kTwoChunkDocument.size());
  // Opening consumes the 14 signature bytes and leaves the reader on the first header. No chunk is
  // open yet, hence the id 0 below.
  EXPECT_EQ(r().get_position(), 14u);
  EXPECT_EQ(r().get_chunk_id(), 0u);

  ASSERT_EQ(r().open_chunk(), CHUNK_OK);
  EXPECT_EQ(r().get_chunk_id(), 0x3000u);
  EXPECT_EQ(r().get_chunk_version(), 0x10001u);
  // The size answered is the data without the header: the stored 17 less 12 leaves a 2-byte length
  // and three letters.
  EXPECT_EQ(r().get_chunk_size(), 5u);
  EXPECT_EQ(r().get_chunk_depth(), 1);
  char text[64];
  ASSERT_EQ(r().read_string(text), CHUNK_OK);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(r().close_chunk(), CHUNK_OK);
  // Another chunk follows, so closing this one does not end the data.
  EXPECT_EQ(r().get_status(), CHUNK_OK);

  ASSERT_EQ(r().open_chunk(), CHUNK_OK);
  EXPECT_EQ(r().get_chunk_id(), 0x4000u);
  std::string music;
  ASSERT_EQ(r().read_string(music), CHUNK_OK);
  EXPECT_EQ(music, "m.mp3");
  EXPECT_EQ(r().close_chunk(), CHUNK_OK);

  // Closing the last chunk ends the data for every later walking call.
  EXPECT_EQ(r().get_status(), CHUNK_END);
  EXPECT_EQ(r().open_chunk(), CHUNK_END);
  EXPECT_EQ(r().read(text, 1), CHUNK_END);
  EXPECT_EQ(r().read_string(text), CHUNK_END);
  EXPECT_EQ(r().skip_chunk(), CHUNK_END);
  EXPECT_EQ(r().close_chunk(), CHUNK_END);
}

TEST_P(ReaderTest, NestedWalkStopsAtTheEndOfTheEnclosingChunk) {
  // 28 bytes in all: a header with 4 data bytes, then a header alone.
  const Bytes inner = chunk(0x1000, 1, {1, 2, 3, 4}) + chunk(0x2000, 2, {});
  const Bytes doc = signature() + chunk(0x2000, 0x10001, inner) + chunk(0x7777, 1, {9, 9, 9, 9, 9});
  ASSERT_EQ(open(doc), CHUNK_OK);

  ASSERT_EQ(r().open_chunk(), CHUNK_OK);
  EXPECT_EQ(r().get_chunk_size(), inner.size());
  std::vector<std::uint32_t> ids;
  int result;
  // The third call finds the enclosing chunk used up and answers CHUNK_END. This end is not
  // sticky: the enclosing chunk closes with CHUNK_OK and its sibling opens.
  while ((result = r().open_chunk()) == CHUNK_OK) {
    ids.push_back(r().get_chunk_id());
    EXPECT_EQ(r().get_chunk_depth(), 2);
    EXPECT_EQ(r().close_chunk(), CHUNK_OK);  // the first inner chunk is left unread
  }
  EXPECT_EQ(result, CHUNK_END);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x1000, 0x2000}));
  EXPECT_EQ(r().get_chunk_depth(), 1);  // nothing pushed by the end
  EXPECT_EQ(r().close_chunk(), CHUNK_OK);

  ASSERT_EQ(r().open_chunk(), CHUNK_OK);
  EXPECT_EQ(r().get_chunk_id(), 0x7777u);
  // 0x7777 is the last chunk. Closing it would have set the sticky CHUNK_END, as the test above
  // shows, while skipping leaves the status at CHUNK_OK.
  EXPECT_EQ(r().skip_chunk(), CHUNK_OK);  // skipping does not end the data
  EXPECT_EQ(r().get_status(), CHUNK_OK);
}

TEST_P(ReaderTest, ReadsRunPastTheChunkEndAndCloseMovesBack) {
  // The first chunk declares 2 data bytes; its loader reads 4.
  const Bytes doc = signature() + chunk(0x10, 1, {0x01, 0x02}) + chunk(0x20, 1, {0xAA, 0xBB, 0xCC, 0xDD});
  ASSERT_EQ(open(doc), CHUNK_OK);
  ASSERT_EQ(r().open_chunk(), CHUNK_OK);
  std::uint32_t value = 0;
  // Reads are bounded by the data, not by the open chunk. Four bytes from position 26 give 01 02
  // and then 20 00, the start of the next id, and leave the reader at 30; closing brings it back
  // to 28.
  ASSERT_EQ(r().read_u32(value), CHUNK_OK);
  EXPECT_EQ(value, 0x00200201u);  // two data bytes, then the next header's first bytes
  EXPECT_EQ(r().close_chunk(), CHUNK_OK);
  ASSERT_EQ(r().open_chunk(), CHUNK_OK);
  EXPECT_EQ(r().get_chunk_id(), 0x20u);
  ASSERT_EQ(r().read_u32(value), CHUNK_OK);
  EXPECT_EQ(value, 0xDDCCBBAAu);
}

TEST_P(ReaderTest, SignatureOnlyDocumentEndsDifferentlyPerReader) {
  ASSERT_EQ(open(signature()), CHUNK_OK);
  // The file reader tries the header and reads short; the memory reader sees its end mark.
  EXPECT_EQ(r().open_chunk(), GetParam() == Kind::File ? CHUNK_READ_ERROR : CHUNK_END_OF_FILE);
  EXPECT_EQ(r().get_status(), CHUNK_OK);  // a short header is reported, not kept
  // From the second attempt on, both readers give the same answer.
  EXPECT_EQ(r().open_chunk(), CHUNK_END_OF_FILE);
}

TEST_P(ReaderTest, WrongSignatureIsRefused) {
  Bytes doc = kTwoChunkDocument;
  // Changes the '|' in the middle, so a comparison of only the first few bytes would not notice.
  doc[5] = '/';
  EXPECT_EQ(open(doc), CHUNK_WRONG_SIGNATURE);
  EXPECT_EQ(r().get_size(), 0u);
  EXPECT_EQ(r().get_chunk_depth(), 0);
}

TEST_P(ReaderTest, OperationsNeedAnOpenChunk) {
  ASSERT_EQ(open(kTwoChunkDocument), CHUNK_OK);
  char buffer[8];
  EXPECT_EQ(r().read(buffer, 1), CHUNK_NOT_OPEN);
  EXPECT_EQ(r().read_string(buffer), CHUNK_NOT_OPEN);
  EXPECT_EQ(r().skip_chunk(), CHUNK_NOT_OPEN);
  EXPECT_EQ(r().close_chunk(), CHUNK_NOT_OPEN);
  // CHUNK_NOT_OPEN only says that the call came at the wrong moment; the document can still be
  // walked.
  EXPECT_EQ(r().get_status(), CHUNK_OK);  // none of these is sticky
}

TEST_P(ReaderTest, StoredSizeBelowTheHeaderIsAStickyReadError) {
  // 12 is the smallest valid size, as it covers the header. With 0 the chunk would end where it
  // starts, and a walk that moves to the end of each chunk would meet the same header again.
  for (std::uint32_t bad_size : {0u, 1u, 11u}) {
    SCOPED_TRACE(bad_size);
    const Bytes doc = signature() + chunk(0x10, 1, {0, 0, 0, 0}, bad_size) + chunk(0x20, 1, {});
    ASSERT_EQ(open(doc), CHUNK_OK);
    EXPECT_EQ(r().open_chunk(), CHUNK_READ_ERROR);
    EXPECT_EQ(r().get_status(), CHUNK_READ_ERROR);
    EXPECT_EQ(r().open_chunk(), CHUNK_READ_ERROR);
    EXPECT_EQ(r().get_chunk_depth(), 0);
  }
}

TEST_P(ReaderTest, ShortReadIsStickyForEveryWalkingCall) {
  // Three bytes where read_u32 needs four, with no further chunk to supply the missing one.
  const Bytes doc = signature() + chunk(0x10, 1, {1, 2, 3});
  ASSERT_EQ(open(doc), CHUNK_OK);
  ASSERT_EQ(r().open_chunk(), CHUNK_OK);
  std::uint32_t value = 0xFFFFFFFF;
  EXPECT_EQ(r().read_u32(value), CHUNK_READ_ERROR);
  // A failed read leaves the caller's variable as it was, so a default set beforehand survives.
  EXPECT_EQ(value, 0xFFFFFFFFu);
  // A loader that reads a name after the error still gets a terminated text.
  char name[8];
  // Filled with a visible character, so the empty text below proves that the reader wrote the
  // terminator itself.
  std::memset(name, '#', sizeof name);
  EXPECT_EQ(r().read_string(name), CHUNK_READ_ERROR);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(r().close_chunk(), CHUNK_READ_ERROR);
  EXPECT_EQ(r().open_chunk(), CHUNK_READ_ERROR);
  // Once the error is sticky, closing fails too and the chunk stays on the stack.
  EXPECT_EQ(r().get_chunk_depth(), 1);
}

TEST_P(ReaderTest, StringsNeverOverrunTheBuffer) {
  struct Case {
    // Includes the terminator: 11 holds all ten letters, 10 holds nine, and 1 leaves room for the
    // terminator only.
    std::size_t capacity;
    const char* expected;
  };
  // Each stored string is followed by a marker word that must still read correctly.
  for (const Case& c :
       {Case{64, "abcdefghij"}, Case{11, "abcdefghij"}, Case{10, "abcdefghi"}, Case{4, "abc"}, Case{1, ""}}) {
    SCOPED_TRACE(c.capacity);
    const Bytes doc = signature() + chunk(0x10, 1, string_bytes("abcdefghij") + Bytes{0x78, 0x56, 0x34, 0x12});
    ASSERT_EQ(open(doc), CHUNK_OK);
    ASSERT_EQ(r().open_chunk(), CHUNK_OK);
    std::vector<char> buffer(c.capacity + 1, '#');  // one guard byte behind the capacity
    ASSERT_EQ(r().read_string(buffer.data(), c.capacity), CHUNK_OK);
    EXPECT_STREQ(buffer.data(), c.expected);
    EXPECT_EQ(buffer[c.capacity], '#');
    std::uint32_t marker = 0;
    // Works only if the reader moved past all ten stored letters, including those that did not
    // fit.
    ASSERT_EQ(r().read_u32(marker), CHUNK_OK);
    EXPECT_EQ(marker, 0x12345678u);
  }
}

TEST_P(ReaderTest, EmptyAndTruncatedStrings) {
  const Bytes doc = signature() + chunk(0x10, 1, string_bytes("") + Bytes{0xFF, 0x00, 'x', 'y'});
  ASSERT_EQ(open(doc), CHUNK_OK);
  ASSERT_EQ(r().open_chunk(), CHUNK_OK);
  char text[300];
  ASSERT_EQ(r().read_string(text), CHUNK_OK);
  EXPECT_STREQ(text, "");
  // Signature, chunk header and the 2-byte length; an empty text takes no further bytes.
  EXPECT_EQ(r().get_position(), 14u + 12u + 2u);
  // Declares 255 bytes where two remain.
  EXPECT_EQ(r().read_string(text), CHUNK_READ_ERROR);
  // The buffer would hold the declared 255 letters, so it is the data that runs out. What text
  // remains is left open, only that it is terminated within the buffer.
  EXPECT_LT(std::strlen(text), sizeof text);
  EXPECT_EQ(r().get_status(), CHUNK_READ_ERROR);
}

TEST_P(ReaderTest, TypedReadsAreLittleEndian) {
  const Bytes doc = signature() + chunk(0x10, 1,
                                        {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // class ID (1, 2)
                                         0xFE, 0xFF, 0xFF, 0xFF,                          // -2
                                         0x00, 0x00, 0x80, 0x3F,                          // 1.0f
                                         0x34, 0x12});
  ASSERT_EQ(open(doc), CHUNK_OK);
  ASSERT_EQ(r().open_chunk(), CHUNK_OK);
  ClassIdC id;
  std::int32_t i = 0;
  float f = 0;
  std::uint16_t u = 0;
  // The data carries no type marks, so the reads must follow the order of the bytes above: 8 for
  // the class ID, 4, 4 and then 2.
  ASSERT_EQ(r().read_class_id(id), CHUNK_OK);
  ASSERT_EQ(r().read_i32(i), CHUNK_OK);
  ASSERT_EQ(r().read_float(f), CHUNK_OK);
  ASSERT_EQ(r().read_u16(u), CHUNK_OK);
  EXPECT_EQ(id, ClassIdC(1, 2));
  EXPECT_EQ(i, -2);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(u, 0x1234);
}

TEST_P(ReaderTest, ChunkRunningPastTheDataEndsTheWalk) {
  // A truncated last chunk: the walk ends instead of going round.
  const Bytes doc = signature() + chunk(0x10, 1, {1, 2, 3}, 1000);
  // The chunk claims to end at 14 + 1000 = 1014, while the data stops at 29. Closing still answers
  // CHUNK_OK; the next open reports the end.
  ASSERT_EQ(open(doc), CHUNK_OK);
  ASSERT_EQ(r().open_chunk(), CHUNK_OK);
  EXPECT_EQ(r().close_chunk(), CHUNK_OK);
  EXPECT_EQ(r().open_chunk(), CHUNK_END);
}

TEST(ChunkReaderTest, FileReaderOpenFailures) {
  ChunkReaderC reader;
  EXPECT_EQ(reader.open("/nonexistent/doc.dmo", kSignature, 14), CHUNK_NOT_OPEN);
  // A reader that never opened a file answers CHUNK_NOT_OPEN here, unlike a memory reader without
  // a block, which answers CHUNK_END_OF_FILE.
  EXPECT_EQ(reader.open_chunk(), CHUNK_NOT_OPEN);
  char buffer[4];
  EXPECT_EQ(reader.read(buffer, 1), CHUNK_NOT_OPEN);
  EXPECT_EQ(reader.get_position(), 0u);

  char pattern[] = "/tmp/sf_chunks_XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string path = dir + "/doc.dmo";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(kTwoChunkDocument.data(), 1, kTwoChunkDocument.size(), f);
  std::fclose(f);
  // A folder opens on this system but cannot be read: no file for input, not a wrong format.
  EXPECT_EQ(reader.open(dir.c_str(), kSignature, 14), CHUNK_NOT_OPEN);
  // Nor is anything else that is not a regular file; a FIFO is refused without waiting for a writer.
  const std::string fifo = dir + "/fifo.dmo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(reader.open(fifo.c_str(), kSignature, 14), CHUNK_NOT_OPEN);
  EXPECT_EQ(reader.open("/dev/null", kSignature, 14), CHUNK_NOT_OPEN);
  ASSERT_EQ(reader.open(path.c_str(), kSignature, 14), CHUNK_OK);
  // A reader holds one document at a time: a second open is refused, even for the same path, until
  // close is called.
  EXPECT_EQ(reader.open(path.c_str(), kSignature, 14), CHUNK_NOT_OPEN);
  EXPECT_EQ(reader.close(), CHUNK_OK);
  // The first 14 bytes match; the 15th is 0x00, the low byte of the first chunk id, and not 'X'.
  EXPECT_EQ(reader.open(path.c_str(), "BRASK|VELDRANEX", 15), CHUNK_WRONG_SIGNATURE);
  EXPECT_EQ(reader.open(path.c_str(), kSignature, 14), CHUNK_OK);  // closed after the mismatch
  std::filesystem::remove_all(dir);
}

TEST(MemoryChunkReaderTest, BlockShorterThanTheSignatureGivesWrongSignature) {
  MemoryChunkReaderC reader;
  // 13 is one byte short of the signature. The bytes present do match, so the refusal comes from
  // the length alone.
  for (std::size_t size : {0u, 1u, 13u}) {
    EXPECT_EQ(reader.open_memory(kTwoChunkDocument.data(), size, kSignature, 14), CHUNK_WRONG_SIGNATURE) << size;
    EXPECT_EQ(reader.get_size(), 0u);
  }
  // A null block is refused whatever size is stated for it.
  EXPECT_EQ(reader.open_memory(nullptr, 100, kSignature, 14), CHUNK_WRONG_SIGNATURE);
  // With no block the walk finds the end and an open chunk cannot be read.
  EXPECT_EQ(reader.open_chunk(), CHUNK_END_OF_FILE);
  EXPECT_EQ(reader.open("doc.dmo", kSignature, 14), CHUNK_NOT_OPEN);
}

TEST(MemoryChunkReaderTest, MovesClampIntoTheBlock) {
  MemoryChunkReaderC reader;
  ASSERT_EQ(reader.open_memory(kTwoChunkDocument.data(), kTwoChunkDocument.size(), kSignature, 14), CHUNK_OK);
  ASSERT_EQ(reader.open_chunk(), CHUNK_OK);
  ASSERT_EQ(reader.close_chunk(), CHUNK_OK);
  ASSERT_EQ(reader.open_chunk(), CHUNK_OK);
  ASSERT_EQ(reader.close_chunk(), CHUNK_OK);
  // The last chunk ends exactly at the end of the block: the move lands on size - 1.
  EXPECT_EQ(reader.get_position(), kTwoChunkDocument.size() - 1);
  EXPECT_EQ(reader.close(), CHUNK_OK);
  EXPECT_EQ(reader.get_position(), 0u);
  EXPECT_EQ(reader.get_size(), 0u);
}

TEST(ChunkReaderTest, KeepsFilePatchesAndErrorLines) {
  ChunkReaderC reader;
  FileHandleC* first = nullptr;
  FileHandleC* second = nullptr;
  reader.add_file_patch(&first, 3);
  reader.add_file_patch(&second, -1);
  ASSERT_EQ(reader.get_file_patch_count(), 2);
  // The reader keeps the address of the caller's pointer variable, not the pointer's value; both
  // variables are null here and could not be told apart by value.
  EXPECT_EQ(reader.get_file_patch_address(0), &first);
  EXPECT_EQ(reader.get_file_patch_index(0), 3);
  // -1 is an ordinary stored index here, while as a position in the list, two lines down, it is
  // out of range and answers null.
  EXPECT_EQ(reader.get_file_patch_index(1), -1);
  EXPECT_EQ(reader.get_file_patch_address(2), nullptr);
  EXPECT_EQ(reader.get_file_patch_address(-1), nullptr);

  std::string line = "- Load File: Importable x";
  reader.add_error(line.c_str());
  // Changes the caller's text in place, which would show in get_error if the reader had kept only
  // the pointer.
  line[0] = '?';  // the reader keeps its own copy
  ASSERT_EQ(reader.get_error_count(), 1);
  EXPECT_STREQ(reader.get_error(0), "- Load File: Importable x");
  EXPECT_EQ(reader.get_error(1), nullptr);
  EXPECT_EQ(reader.get_class_registry(), nullptr);
}
