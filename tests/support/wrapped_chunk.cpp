/*
 * Frames a body's output with the signature and wrapper chunk, and steps a reader past both so
 * load starts where save did.
 */
#include "tests/support/wrapped_chunk.h"

#include "core/document/editable.h"

namespace {
// The array holds five bytes with its terminator; the length 4 passed below leaves that out.
constexpr char SIGNATURE[] = "TEST";
}

std::vector<std::uint8_t> write_wrapped(const std::function<void(ChunkWriterC&)>& body) {
  MemoryChunkWriterC writer;
  writer.write(SIGNATURE, 4);
  writer.begin_chunk(WRAPPER_CHUNK_ID, 1);
  body(writer);
  writer.end_chunk();
  return writer.get_data();
}

std::vector<std::uint8_t> save_wrapped(EditableC* object) {
  int result = 0;
  std::vector<std::uint8_t> bytes = write_wrapped([&](ChunkWriterC& writer) { result = object->save(&writer); });
  if (result != 0) bytes.clear();
  return bytes;
}

WrappedReaderC::WrappedReaderC(const std::vector<std::uint8_t>& bytes, ClassRegistryC* registry)
    : m_bytes(bytes), m_reader(registry) {
  // Reads the member copy, so the caller's vector may go first; an early return leaves m_open
  // false and load then refuses.
  if (m_reader.open_memory(m_bytes.data(), m_bytes.size(), SIGNATURE, 4) != CHUNK_OK) return;
  m_open = m_reader.open_chunk() == CHUNK_OK && m_reader.get_chunk_id() == WRAPPER_CHUNK_ID;
}

int WrappedReaderC::load(EditableC* object) {
  if (!m_open) return CHUNK_NOT_OPEN;
  return object->load(&m_reader);
}
