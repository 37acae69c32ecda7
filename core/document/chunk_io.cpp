/*
 * Moves length-limited strings between document objects and the chunk streams, passing on the
 * stream's status.
 */
#include "core/document/chunk_io.h"

#include <algorithm>
#include <cstdint>

namespace chunk_io {

int read_text(ChunkReaderC* reader, std::string* text, std::size_t max_length) {
  std::string bytes;
  const int r = reader->read_string(bytes);
  // On failure the caller's text keeps its old value.
  if (r != CHUNK_OK) return r;
  if (bytes.size() > max_length) bytes.resize(max_length);
  *text = std::move(bytes);
  return CHUNK_OK;
}

int write_text(ChunkWriterC* writer, const std::string& text, std::size_t max_length) {
  // The smallest limit wins: 10 characters with max_length 4 store length 4.
  const std::size_t length = std::min({text.size(), max_length, CHUNK_STRING_MAX_LENGTH});
  int r = writer->write_u16(static_cast<std::uint16_t>(length));
  if (r != CHUNK_WRITE_OK || length == 0) return r;
  return writer->write(text.data(), length);
}

}  // namespace chunk_io
