#pragma once
// Saving objects into a small chunk document and loading them back, for the
// storage tests of the image plug-ins.

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "core/document/chunk_reader.h"
#include "core/document/editable.h"
#include "core/document/memory_chunk_reader.h"
#include "core/document/memory_chunk_writer.h"

namespace chunks {

constexpr uint32_t kEntryId = 0x1000;

// The signature, then one chunk holding what save writes.
inline std::vector<uint8_t> wrap(const std::function<int(ChunkWriterC*)>& save) {
  MemoryChunkWriterC writer;
  writer.write(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
  writer.begin_chunk(kEntryId, 1);
  save(&writer);
  writer.end_chunk();
  return writer.get_data();
}

inline std::vector<uint8_t> saved(EditableC* object) {
  return wrap([object](ChunkWriterC* w) { return object->save(w); });
}

// Opens the wrapping chunk and hands the reader to load; answers its result.
inline int load(const std::vector<uint8_t>& document, const std::function<int(ChunkReaderC*)>& load_fn) {
  MemoryChunkReaderC reader;
  if (reader.open_memory(document.data(), document.size(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH) != 0) {
    return -1;
  }
  if (reader.open_chunk() != CHUNK_OK) return -2;
  return load_fn(&reader);
}

inline int load_into(const std::vector<uint8_t>& document, EditableC* object) {
  return load(document, [object](ChunkReaderC* r) { return object->load(r); });
}

inline uint32_t u32_at(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// One chunk of a saved block: id, version and data.
struct ChunkC {
  uint32_t id;
  uint32_t version;
  std::vector<uint8_t> data;
};

// The chunks that follow one another in a block of data.
inline std::vector<ChunkC> children(const uint8_t* data, size_t size) {
  std::vector<ChunkC> out;
  size_t at = 0;
  while (at + 12 <= size) {
    const uint32_t chunk_size = u32_at(data + at + 8);
    if (chunk_size < 12 || at + chunk_size > size) break;
    out.push_back(
        {u32_at(data + at), u32_at(data + at + 4), std::vector<uint8_t>(data + at + 12, data + at + chunk_size)});
    at += chunk_size;
  }
  return out;
}

// The chunks inside the wrapping chunk of a document made by wrap.
inline std::vector<ChunkC> entry_children(const std::vector<uint8_t>& document) {
  const size_t start = DOCUMENT_SIGNATURE_LENGTH + 12;
  if (document.size() < start) return {};
  return children(document.data() + start, document.size() - start);
}

// A chunk header and data appended to a byte vector.
inline void append_chunk(std::vector<uint8_t>& out, uint32_t id, uint32_t version, const std::vector<uint8_t>& data) {
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(id);
  put(version);
  put(static_cast<uint32_t>(data.size() + 12));
  out.insert(out.end(), data.begin(), data.end());
}

// A document made by wrap whose entry holds exactly the given raw chunks.
inline std::vector<uint8_t> wrap_raw(const std::vector<ChunkC>& inner) {
  std::vector<uint8_t> body;
  for (const ChunkC& c : inner) append_chunk(body, c.id, c.version, c.data);
  std::vector<uint8_t> document(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE + DOCUMENT_SIGNATURE_LENGTH);
  append_chunk(document, kEntryId, 1, body);
  return document;
}

}  // namespace chunks
