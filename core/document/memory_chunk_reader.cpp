#include "core/document/memory_chunk_reader.h"

#include <algorithm>
#include <cstring>

MemoryChunkReaderC::MemoryChunkReaderC(ClassRegistryC* registry) : ChunkReaderC(registry) {}

MemoryChunkReaderC::~MemoryChunkReaderC() = default;

int MemoryChunkReaderC::open_memory(const void* data, std::size_t size, const void* signature,
                                    std::size_t signature_length) {
  m_data = static_cast<const unsigned char*>(data);
  m_size = data != nullptr ? size : 0;
  m_position = 0;
  reset_walk();
  if (m_size < signature_length ||
      (signature_length > 0 && (signature == nullptr || std::memcmp(m_data, signature, signature_length) != 0))) {
    m_data = nullptr;
    m_size = 0;
    return CHUNK_WRONG_SIGNATURE;
  }
  m_position = signature_length;
  return CHUNK_OK;
}

int MemoryChunkReaderC::open(const char*, const void*, std::size_t) {
  return CHUNK_NOT_OPEN;
}

int MemoryChunkReaderC::close() {
  m_data = nullptr;
  m_size = 0;
  m_position = 0;
  reset_walk();
  return CHUNK_OK;
}

std::uint64_t MemoryChunkReaderC::get_size() const {
  return m_size;
}

std::uint64_t MemoryChunkReaderC::get_position() const {
  return m_position;
}

bool MemoryChunkReaderC::source_open() const {
  return true;
}

std::size_t MemoryChunkReaderC::read_bytes(void* buffer, std::size_t count) {
  if (m_data == nullptr || m_position >= m_size) return 0;
  const std::size_t n = std::min(count, m_size - m_position);
  std::memcpy(buffer, m_data + m_position, n);
  m_position += n;
  return n;
}

void MemoryChunkReaderC::seek(std::uint64_t position) {
  const std::uint64_t last = m_size > 0 ? m_size - 1 : 0;
  m_position = static_cast<std::size_t>(std::min(position, last));
}

std::uint64_t MemoryChunkReaderC::tell() const {
  return m_position;
}

bool MemoryChunkReaderC::at_data_end() const {
  return m_position >= end_mark();
}

std::uint64_t MemoryChunkReaderC::end_mark() const {
  return m_size > 0 ? m_size - 1 : 0;
}
