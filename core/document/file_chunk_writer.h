#pragma once
// A chunk writer into a file. After the first failed write every operation
// gives CHUNK_WRITE_ERROR.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/document/chunk_writer.h"

class FileChunkWriterC : public ChunkWriterC {
 public:
  FileChunkWriterC() = default;
  ~FileChunkWriterC() override;
  FileChunkWriterC(const FileChunkWriterC&) = delete;
  FileChunkWriterC& operator=(const FileChunkWriterC&) = delete;

  // Creates (or truncates) the file: 0, 3 when one is already open, 5 when
  // it cannot be created.
  int open(const char* file_name);
  // Closes the file: 0; 3 when chunks were left open or none was open;
  // 5 when a write failed or the data could not be flushed.
  int close();
  bool is_open() const { return m_file != nullptr; }

  int begin_chunk(std::uint32_t id, std::uint32_t version) override;
  int end_chunk() override;
  int write(const void* data, std::size_t count) override;
  int get_chunk_depth() const override;

 private:
  std::FILE* m_file = nullptr;
  std::uint64_t m_position = 0;
  std::vector<std::uint64_t> m_open;  // offsets of the open chunks' headers
  int m_status = CHUNK_WRITE_OK;
};
