#pragma once
// Helpers for the loaders and savers of document objects, on top of the
// reader's and writer's own field operations. Results are reader/writer status
// codes (0 on success).

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"

namespace chunk_io {

// Reads a string of at most max_length characters into text. A longer stored
// string is cut to its first max_length characters (the rest is read and
// dropped); a stored NUL ends the text.
int read_text(ChunkReaderC* reader, std::string* text, std::size_t max_length);

// Writes the string form of the text's first max_length characters.
int write_text(ChunkWriterC* writer, const std::string& text, std::size_t max_length);

// Runs the common chunk walk: open each chunk inside the current one, hand it
// to handle(id, version), which answers CHUNK_OK or a status, and close it. A
// result other than CHUNK_OK or CHUNK_END (of the handler, then of the close)
// stops the walk and is returned; the chunk is closed first, so the reader's
// open chunks stay in step with the loaders. The end of the enclosing chunk
// gives CHUNK_END.
template <typename Handler>
int walk_chunks(ChunkReaderC* reader, Handler&& handle) {
  for (;;) {
    std::uint32_t id = 0;
    std::uint32_t version = 0;
    int r = reader->open_chunk(id, version);
    if (r != CHUNK_OK) return r;
    const int handled = handle(id, version);
    r = reader->close_chunk();
    if (handled != CHUNK_OK && handled != CHUNK_END) return handled;
    if (r != CHUNK_OK && r != CHUNK_END) return r;
  }
}

}  // namespace chunk_io
