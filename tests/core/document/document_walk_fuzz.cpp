// Walks arbitrary bytes as a document the way the loaders do: nested open,
// read, close, strings into small and large buffers, skipping unknown chunks,
// and the shared walk and text helpers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/document/chunk_io.h"
#include "core/document/chunk_reader.h"
#include "core/document/memory_chunk_reader.h"
#include "core/registry/class_id.h"

namespace {

constexpr int kMaxDepth = 8;

int walk(ChunkReaderC& r, int depth, std::uint32_t seed) {
  int result;
  while ((result = r.open_chunk()) == CHUNK_OK) {
    const std::uint32_t id = r.get_chunk_id();
    const std::uint32_t version = r.get_chunk_version();
    const std::uint32_t pick = (id ^ version ^ seed) & 7;
    int inner = CHUNK_OK;
    if (pick == 0 && depth < kMaxDepth) {
      inner = walk(r, depth + 1, seed * 31 + id);  // a container
    } else if (pick == 1) {
      char small[8];
      inner = r.read_string(small);
      if (inner == CHUNK_OK && std::strlen(small) >= sizeof small) __builtin_trap();
    } else if (pick == 2) {
      std::string text;
      inner = r.read_string(text);
    } else if (pick == 3) {
      ClassIdC class_id;
      char name[256];
      inner = r.read_class_id(class_id);
      if (inner == CHUNK_OK) inner = r.read_string(name);
      if (inner == CHUNK_OK && depth < kMaxDepth) inner = walk(r, depth + 1, seed + 7);
    } else if (pick == 4) {
      // A loader that trusts the size field for a bounded read.
      const std::uint32_t size = r.get_chunk_size();
      std::vector<std::uint8_t> data(size < 4096 ? size : 4096);
      inner = r.read(data.data(), data.size());
    } else if (pick == 5) {
      inner = r.skip_chunk();
      if (inner != CHUNK_OK && inner != CHUNK_END) return inner;
      continue;
    } else if (pick == 6) {
      std::uint32_t word = 0;
      std::string text;
      inner = r.read_u32(word);
      if (inner == CHUNK_OK) inner = chunk_io::read_text(&r, &text, 16);
      if (inner == CHUNK_OK && text.size() > 16) __builtin_trap();
    } else if (depth < kMaxDepth) {
      // A container walked by the shared helper, whose chunks are walked again.
      inner = chunk_io::walk_chunks(&r, [&r, depth, seed](std::uint32_t inner_id, std::uint32_t) -> int {
        return walk(r, depth + 2, seed ^ inner_id);
      });
    }
    if (inner != CHUNK_OK && inner != CHUNK_END) return inner;
    const int closed = r.close_chunk();
    if (closed != CHUNK_OK && closed != CHUNK_END) return closed;
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte varies the loader's choices; the rest is the document.
  if (size < 1) return 0;
  const std::uint32_t seed = data[0];
  MemoryChunkReaderC reader;
  if (reader.open_memory(data + 1, size - 1, DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH) != CHUNK_OK) {
    // Also walk the raw bytes without a signature.
    if (reader.open_memory(data + 1, size - 1, "", 0) != CHUNK_OK) return 0;
  }
  walk(reader, 0, seed);
  reader.close();
  return 0;
}
