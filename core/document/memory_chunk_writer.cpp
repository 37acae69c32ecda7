/*
 * Builds nested chunks in one growing buffer, with a stack of start offsets for those still open.
 * Each begin_chunk needs its own end_chunk, which closes the innermost one and fills in its size.
 */
#include "core/document/memory_chunk_writer.h"

int MemoryChunkWriterC::begin_chunk(std::uint32_t id, std::uint32_t version) {
  m_open.push_back(m_data.size());
  int result = write_u32(id);
  if (result == CHUNK_WRITE_OK) result = write_u32(version);
  if (result == CHUNK_WRITE_OK) result = write_u32(0);  // size, patched by end_chunk
  return result;
}

int MemoryChunkWriterC::end_chunk() {
  if (m_open.empty()) return CHUNK_WRITE_NOT_OPEN;
  const std::size_t start = m_open.back();
  m_open.pop_back();
  // The size counts the 12 header bytes and any nested chunks: 5 bytes of content give 17, stored
  // low byte first at offset 8.
  const std::size_t size = m_data.size() - start;
  if (size > 0xFFFFFFFFu) return CHUNK_WRITE_ERROR;
  for (int i = 0; i < 4; ++i)
    m_data[start + 8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  return CHUNK_WRITE_OK;
}

int MemoryChunkWriterC::write(const void* data, std::size_t count) {
  if (count == 0) return CHUNK_WRITE_OK;
  if (data == nullptr) return CHUNK_WRITE_ERROR;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The source must not lie in this same buffer, as growing may move it.
  m_data.insert(m_data.end(), bytes, bytes + count);
  return CHUNK_WRITE_OK;
}

int MemoryChunkWriterC::get_chunk_depth() const {
  return static_cast<int>(m_open.size());
}

void MemoryChunkWriterC::clear() {
  m_data.clear();
  m_open.clear();
}
