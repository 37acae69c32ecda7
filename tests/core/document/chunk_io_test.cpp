/*
 * Checks the helpers that write and read length-prefixed texts and walk the chunks inside an open
 * chunk. Most tests build a block with a memory writer and read it back through ReadBack; the
 * damaged inputs are spelled out byte by byte. The helpers share the reader's position and status,
 * so the tests also look at what follows a call: the next value, the chunk depth or the error that
 * stays.
 */
#include "core/document/chunk_io.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/document/memory_chunk_reader.h"
#include "core/document/memory_chunk_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads back what a writer produced (no signature).
class ReadBack {
 public:
  // Works on a copy of the block, so the writer may change or go away afterwards.
  explicit ReadBack(const MemoryChunkWriterC& writer) : m_bytes(writer.get_data()) {
    EXPECT_EQ(m_reader.open_memory(m_bytes.data(), m_bytes.size(), "", 0), CHUNK_OK);
  }
  explicit ReadBack(Bytes bytes) : m_bytes(std::move(bytes)) {
    EXPECT_EQ(m_reader.open_memory(m_bytes.data(), m_bytes.size(), "", 0), CHUNK_OK);
  }
  MemoryChunkReaderC& reader() { return m_reader; }

 private:
  // Declared before the reader, so it is destroyed after it and the pointer given to open_memory
  // stays valid for the reader's whole life.
  Bytes m_bytes;
  MemoryChunkReaderC m_reader;
};

}  // namespace

TEST(ChunkIoTest, TextsAreCutOnWriteAndOnRead) {
  struct Case {
    const char* what;
    std::string stored;
    std::size_t read_max;
    std::string expected;
  };
  const Case cases[] = {
      {"fits", "abcdef", 10, "abcdef"},
      {"cut on read", "abcdef", 3, "abc"},
      {"empty", "", 5, ""},
      {"stored NUL ends the text", std::string("ab\0cd", 5), 10, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryChunkWriterC w;
    w.begin_chunk(1, 1);
    // The limit of 1000 is above each stored length, so it cuts nothing here; "cut on read" loses
    // its tail to read_max alone.
    ASSERT_EQ(chunk_io::write_text(&w, c.stored, 1000), CHUNK_WRITE_OK);
    w.write_u32(0x12345678);  // must still read correctly after a cut text
    w.end_chunk();
    w.write_u32(0);  // keeps the chunk away from the end of the block

    ReadBack back(w);
    ASSERT_EQ(back.reader().open_chunk(), CHUNK_OK);
    std::string text = "old";
    ASSERT_EQ(chunk_io::read_text(&back.reader(), &text, c.read_max), CHUNK_OK);
    EXPECT_EQ(text, c.expected);
    std::uint32_t marker = 0;
    ASSERT_EQ(back.reader().read_u32(marker), CHUNK_OK);
    EXPECT_EQ(marker, 0x12345678u);
  }

  // Writers cut to their limit and to the longest string the container holds.
  MemoryChunkWriterC w;
  // No chunk is open, so the size is the text alone: 300 letters are cut to 255 behind a 2-byte
  // length.
  ASSERT_EQ(chunk_io::write_text(&w, std::string(300, 'n'), CHUNK_NAME_MAX_LENGTH), CHUNK_WRITE_OK);
  EXPECT_EQ(w.size(), 2u + 255u);
  w.clear();
  // The limit of 100000 would let all 70000 letters through, but the 16-bit length holds at most
  // 65535, so the block is 65537 bytes.
  ASSERT_EQ(chunk_io::write_text(&w, std::string(70000, 't'), 100000), CHUNK_WRITE_OK);
  EXPECT_EQ(w.size(), 2u + 0xFFFFu);
}

TEST(ChunkIoTest, TruncatedTextIsAStickyReadErrorAndLeavesTheTextAlone) {
  // One chunk declaring a 255-byte text of which two bytes exist.
  ReadBack back(Bytes{0x01, 0, 0, 0, 0x01, 0, 0, 0, 16, 0, 0, 0, 0xFF, 0x00, 'x', 'y'});
  // The stored size 16 is the 12-byte header plus 4 bytes, so the chunk itself is well formed and
  // only the text length inside it is wrong.
  ASSERT_EQ(back.reader().open_chunk(), CHUNK_OK);
  std::string text = "old";
  EXPECT_EQ(chunk_io::read_text(&back.reader(), &text, 1000), CHUNK_READ_ERROR);
  EXPECT_EQ(text, "old");
  EXPECT_EQ(back.reader().get_status(), CHUNK_READ_ERROR);
}

TEST(ChunkIoTest, WalkVisitsEachChunkAndEndsWithTheEnclosingChunk) {
  MemoryChunkWriterC w;
  w.begin_chunk(0x2000, 1);
  w.begin_chunk(0x10, 1);
  w.write_u32(7);
  w.end_chunk();
  w.begin_chunk(0x99, 3);  // unknown: left unread
  w.write_u32(0xFFFFFFFF);
  w.write_u32(0xFFFFFFFF);
  w.end_chunk();
  w.begin_chunk(0x20, 2);
  w.write_u32(9);
  w.end_chunk();
  w.end_chunk();
  w.begin_chunk(0x3000, 1);  // a sibling after the container
  w.end_chunk();
  w.write_u32(0);

  ReadBack back(w);
  ChunkReaderC& r = back.reader();
  ASSERT_EQ(r.open_chunk(), CHUNK_OK);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  std::uint32_t sum = 0;
  const int result = chunk_io::walk_chunks(&r, [&](std::uint32_t id, std::uint32_t version) -> int {
    seen.emplace_back(id, version);
    // Leaves both words of the unknown chunk unread; the walk must close it and still land on
    // 0x20.
    if (id == 0x99) return CHUNK_OK;
    std::uint32_t value = 0;
    const int read = r.read_u32(value);
    sum += value;
    return read;
  });
  // CHUNK_END is the normal result of a complete walk, not a failure.
  EXPECT_EQ(result, CHUNK_END);
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x10, 1}, {0x99, 3}, {0x20, 2}}));
  // 7 + 9; a word read from the unknown chunk would change the sum.
  EXPECT_EQ(sum, 16u);
  // The walk closes the chunks it opens but not the one it was called in; the caller closes that,
  // as the next line does.
  EXPECT_EQ(r.get_chunk_depth(), 1);
  ASSERT_EQ(r.close_chunk(), CHUNK_OK);
  ASSERT_EQ(r.open_chunk(), CHUNK_OK);
  EXPECT_EQ(r.get_chunk_id(), 0x3000u);
}

TEST(ChunkIoTest, WalkStopsAtTheFirstErrorWithTheChunkClosed) {
  MemoryChunkWriterC w;
  w.begin_chunk(0x2000, 1);
  for (std::uint32_t id : {0x10u, 0x11u, 0x12u}) {
    w.begin_chunk(id, 1);
    w.end_chunk();
  }
  w.end_chunk();
  w.write_u32(0);

  ReadBack back(w);
  ChunkReaderC& r = back.reader();
  ASSERT_EQ(r.open_chunk(), CHUNK_OK);
  int calls = 0;
  const int result = chunk_io::walk_chunks(&r, [&](std::uint32_t id, std::uint32_t) -> int {
    ++calls;
    // A result other than CHUNK_OK or CHUNK_END stands in for a failing loader; the walk hands it
    // back unchanged and 0x12 is never visited.
    return id == 0x11 ? CHUNK_NOT_OPEN : CHUNK_OK;
  });
  EXPECT_EQ(result, CHUNK_NOT_OPEN);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(r.get_chunk_depth(), 1);  // the failing chunk was closed

  // A stored size below the header stops the walk with the sticky read error.
  ReadBack bad(Bytes{0x10, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0});
  // The header counts in the stored size, so 4 is below the minimum of 12. Opening the chunk fails
  // and the callback is not run.
  calls = 0;
  const auto count = [&](std::uint32_t, std::uint32_t) -> int {
    ++calls;
    return CHUNK_OK;
  };
  EXPECT_EQ(chunk_io::walk_chunks(&bad.reader(), count), CHUNK_READ_ERROR);
  EXPECT_EQ(calls, 0);
}
