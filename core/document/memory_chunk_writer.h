#pragma once
// A chunk writer that collects the bytes in memory.

#include <cstdint>
#include <vector>

#include "core/document/chunk_writer.h"

class MemoryChunkWriterC : public ChunkWriterC {
 public:
  MemoryChunkWriterC() = default;

  int begin_chunk(std::uint32_t id, std::uint32_t version) override;
  int end_chunk() override;
  int write(const void* data, std::size_t count) override;
  int get_chunk_depth() const override;

  const std::vector<std::uint8_t>& get_data() const { return m_data; }
  const std::uint8_t* data() const { return m_data.data(); }
  std::size_t size() const { return m_data.size(); }
  // Forgets everything written.
  void clear();

 private:
  std::vector<std::uint8_t> m_data;
  std::vector<std::size_t> m_open;  // offsets of the open chunks' headers
};
