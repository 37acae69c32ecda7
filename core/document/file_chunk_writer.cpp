/*
 * Writes nested chunks to a file through stdio, counting the position itself and keeping a stack
 * of chunk start offsets. begin_chunk writes a header with size 0, and end_chunk seeks back to
 * fill in the size, then returns to the end of the data. A failed write or seek is kept in
 * m_status, which stops later output until the file is closed and another is opened.
 */
#include "core/document/file_chunk_writer.h"

FileChunkWriterC::~FileChunkWriterC() {
  if (m_file != nullptr) std::fclose(m_file);
}

int FileChunkWriterC::open(const char* file_name) {
  if (m_file != nullptr) return CHUNK_WRITE_NOT_OPEN;
  if (file_name == nullptr) return CHUNK_WRITE_ERROR;
  m_file = std::fopen(file_name, "wb");
  if (m_file == nullptr) return CHUNK_WRITE_ERROR;
  m_position = 0;
  m_open.clear();
  m_status = CHUNK_WRITE_OK;
  return CHUNK_WRITE_OK;
}

int FileChunkWriterC::close() {
  if (m_file == nullptr) return CHUNK_WRITE_NOT_OPEN;
  int result = m_status;
  // An earlier write error takes precedence over chunks left open.
  if (result == CHUNK_WRITE_OK && !m_open.empty()) result = CHUNK_WRITE_NOT_OPEN;
  // fclose runs even after an error, so the file is given up in every case. It also flushes
  // buffered data and can fail although each fwrite succeeded.
  if (std::fclose(m_file) != 0 && result == CHUNK_WRITE_OK) result = CHUNK_WRITE_ERROR;
  m_file = nullptr;
  m_open.clear();
  return result;
}

int FileChunkWriterC::begin_chunk(std::uint32_t id, std::uint32_t version) {
  if (m_file == nullptr) return CHUNK_WRITE_NOT_OPEN;
  if (m_status != CHUNK_WRITE_OK) return m_status;
  // The offset is taken before the header is written, which is why the size later includes the 12
  // header bytes.
  m_open.push_back(m_position);
  int result = write_u32(id);
  if (result == CHUNK_WRITE_OK) result = write_u32(version);
  if (result == CHUNK_WRITE_OK) result = write_u32(0);  // size, patched by end_chunk
  return result;
}

int FileChunkWriterC::end_chunk() {
  if (m_file == nullptr || m_open.empty()) return CHUNK_WRITE_NOT_OPEN;
  if (m_status != CHUNK_WRITE_OK) return m_status;
  const std::uint64_t start = m_open.back();
  m_open.pop_back();
  // A chunk begun at offset 100 with 20 bytes of contents ends at position 132, so its size is 32
  // and is patched in at offset 108.
  const std::uint64_t size = m_position - start;
  if (size > 0xFFFFFFFFu) return m_status = CHUNK_WRITE_ERROR;
  const unsigned char b[4] = {static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                              static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24)};
  // The size field lies 8 bytes in, after id and version. The second seek is needed so that the
  // next write appends; m_position stays the same because the patch only overwrites.
  if (fseeko(m_file, static_cast<off_t>(start + 8), SEEK_SET) != 0 || std::fwrite(b, 1, 4, m_file) != 4 ||
      fseeko(m_file, static_cast<off_t>(m_position), SEEK_SET) != 0)
    return m_status = CHUNK_WRITE_ERROR;
  return CHUNK_WRITE_OK;
}

int FileChunkWriterC::write(const void* data, std::size_t count) {
  if (m_file == nullptr) return CHUNK_WRITE_NOT_OPEN;
  if (m_status != CHUNK_WRITE_OK) return m_status;
  if (count == 0) return CHUNK_WRITE_OK;
  if (data == nullptr || std::fwrite(data, 1, count, m_file) != count) return m_status = CHUNK_WRITE_ERROR;
  // Advances only after a complete write, as chunk offsets and sizes are computed from it.
  m_position += count;
  return CHUNK_WRITE_OK;
}

int FileChunkWriterC::get_chunk_depth() const {
  return static_cast<int>(m_open.size());
}
