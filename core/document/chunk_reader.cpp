/*
 * Walks nested, size-prefixed chunks over either a file or a memory block. open_chunk reads a
 * header and push_chunk records where that chunk ends; the field reads then advance one shared
 * position, and close_chunk moves it to the recorded end. The stack of open chunks gives the
 * nesting, and m_status makes a failure stick until the walk is reset. Code that changes the
 * block, the status or the stack must call refresh_fast_limit afterwards, because the inline typed
 * reads rely on that limit alone.
 */
#include "core/document/chunk_reader.h"

#include <algorithm>
#include <cstring>

#include "core/registry/class_id.h"
#include "platform/regular_file.h"

namespace {

// Two little-endian words in stored order.
int read_two_words(ChunkReaderC& reader, std::uint32_t& first, std::uint32_t& second) {
  const int result = reader.read_u32(first);
  return result != CHUNK_OK ? result : reader.read_u32(second);
}

}  // namespace

ChunkReaderC::ChunkReaderC(ClassRegistryC* registry) : m_registry(registry) {}

ChunkReaderC::~ChunkReaderC() {
  if (m_file != nullptr) std::fclose(m_file);
}

int ChunkReaderC::open(const char* file_name, const void* signature, std::size_t signature_length) {
  if (m_memory || m_file != nullptr || file_name == nullptr) return CHUNK_NOT_OPEN;
  // Only a regular file: a FIFO would keep the open waiting for a writer.
  m_file = platform::open_regular_file(file_name);
  if (m_file == nullptr) return CHUNK_NOT_OPEN;
  std::vector<unsigned char> head(signature_length);
  // With a signature length of 0 nothing is read or compared, and the walk starts at the first
  // byte.
  const std::size_t got = signature_length > 0 ? std::fread(head.data(), 1, signature_length, m_file) : 0;
  // A file that cannot be read is no file for input.
  if (got != signature_length && std::ferror(m_file) != 0) {
    std::fclose(m_file);
    m_file = nullptr;
    return CHUNK_NOT_OPEN;
  }
  // A file shorter than the signature counts as a mismatch, not as a failed open.
  if (got != signature_length ||
      (signature_length > 0 && (signature == nullptr || std::memcmp(head.data(), signature, signature_length) != 0))) {
    std::fclose(m_file);
    m_file = nullptr;
    return CHUNK_WRONG_SIGNATURE;
  }
  m_size = 0;
  if (fseeko(m_file, 0, SEEK_END) == 0) {
    const off_t end = ftello(m_file);
    if (end > 0) m_size = static_cast<std::uint64_t>(end);
  }
  // Measuring left the position at the end of the file; the first header is right behind the
  // signature.
  fseeko(m_file, static_cast<off_t>(signature_length), SEEK_SET);
  reset_walk();
  return CHUNK_OK;
}

int ChunkReaderC::close() {
  if (m_file != nullptr) std::fclose(m_file);
  m_file = nullptr;
  m_block = nullptr;
  m_size = 0;
  m_position = 0;
  m_chunks.clear();
  // A file reader keeps its sticky status until the next successful open resets it.
  if (m_memory) m_status = CHUNK_OK;
  refresh_fast_limit();
  return CHUNK_OK;
}

// Makes the status sticky. Refreshing the limit sends the inline reads to read(), which then
// returns this status.
int ChunkReaderC::fail(int status) {
  m_status = status;
  refresh_fast_limit();
  return status;
}

int ChunkReaderC::open_chunk() {
  if (m_status != CHUNK_OK) return m_status;
  if (m_memory) return open_block_chunk();
  if (!source_open()) return CHUNK_NOT_OPEN;
  // This CHUNK_END is returned but not stored, so the enclosing chunk can still be closed
  // normally.
  if (!m_chunks.empty() && tell() >= m_chunks.back().end) return CHUNK_END;
  if (at_data_end()) return CHUNK_END_OF_FILE;
  unsigned char header[CHUNK_HEADER_SIZE];
  // A short header is not made sticky, unlike the bad size that push_chunk rejects.
  if (read_bytes(header, sizeof header) != sizeof header) return CHUNK_READ_ERROR;
  return push_chunk(header, tell());
}

// The same walk as open_chunk, but the header is decoded in place instead of being copied out.
int ChunkReaderC::open_block_chunk() {
  if (!m_chunks.empty() && m_position >= m_chunks.back().end) return CHUNK_END;
  // The end mark is the block's last byte (0 for no block).
  if (m_position + 1 >= m_size) return CHUNK_END_OF_FILE;
  // At position 10 of a 20-byte block 10 bytes are left, too few for a 12-byte header. The test
  // above ensures that this subtraction cannot wrap.
  if (m_size - m_position < CHUNK_HEADER_SIZE) {
    // A short header: what is left is read and the position moves past it.
    m_position = static_cast<std::size_t>(m_size);
    return CHUNK_READ_ERROR;
  }
  const unsigned char* header = m_block + m_position;
  m_position += CHUNK_HEADER_SIZE;
  return push_chunk(header, m_position);
}

// data_start is the position just behind the header. A header at 14 with a stored size of 20 gives
// data_start 26, data_size 8 and end 34, where the next sibling begins.
int ChunkReaderC::push_chunk(const unsigned char* header, std::uint64_t data_start) {
  const std::uint32_t size = le_u32(header + 8);
  // A size below the header would put the chunk's end before its data and
  // make the walk go round forever.
  if (size < CHUNK_HEADER_SIZE) return fail(CHUNK_READ_ERROR);
  const std::uint32_t data_size = size - CHUNK_HEADER_SIZE;
  // Field by field: a record built whole on the stack and copied in costs a
  // stalled load on every chunk.
  OpenChunkC& chunk = m_chunks.emplace_back();
  chunk.id = le_u32(header);
  chunk.version = le_u32(header + 4);
  chunk.data_size = data_size;
  // The sum is 64-bit, so a stored size near the u32 maximum does not wrap.
  chunk.end = data_start + data_size;
  // Over a memory block, the first chunk pushed is what turns the inline reads on.
  refresh_fast_limit();
  return CHUNK_OK;
}

std::uint32_t ChunkReaderC::get_chunk_id() const {
  return m_chunks.empty() ? 0 : m_chunks.back().id;
}

std::uint32_t ChunkReaderC::get_chunk_version() const {
  return m_chunks.empty() ? 0 : m_chunks.back().version;
}

// An open chunk without data gives 0 as well; get_chunk_depth tells the two cases apart.
std::uint32_t ChunkReaderC::get_chunk_size() const {
  return m_chunks.empty() ? 0 : m_chunks.back().data_size;
}

int ChunkReaderC::get_chunk_depth() const {
  return static_cast<int>(m_chunks.size());
}

int ChunkReaderC::skip_chunk() {
  if (m_status != CHUNK_OK) return m_status;
  if (!source_open() || m_chunks.empty()) return CHUNK_NOT_OPEN;
  // The jump may go backwards, since reads are not bounded by the chunk and a loader can have gone
  // past its end.
  seek(m_chunks.back().end);
  m_chunks.pop_back();
  refresh_fast_limit();
  return CHUNK_OK;
}

int ChunkReaderC::close_chunk() {
  // Once the data has ended, closing an enclosing chunk gives CHUNK_END and does not pop it;
  // chunk_io::walk_chunks accepts that result.
  if (m_status != CHUNK_OK) return m_status;
  if (m_memory && !m_chunks.empty()) {
    // skip_chunk over the block: clamp to the last byte, pop, test the end mark.
    const std::uint64_t last = m_size > 0 ? m_size - 1 : 0;
    m_position = static_cast<std::size_t>(std::min(m_chunks.back().end, last));
    m_chunks.pop_back();
    // In a 100-byte block, a chunk ending at 99 or 100 leaves the position at 99, so the status
    // becomes CHUNK_END. This call still succeeds, and the next one reports the end.
    if (m_position + 1 >= m_size) m_status = CHUNK_END;
    refresh_fast_limit();
    return CHUNK_OK;
  }
  if (!source_open() || m_chunks.empty()) return CHUNK_NOT_OPEN;
  // The result can be dropped, because the conditions it tests have just been checked here.
  skip_chunk();
  if (tell() >= end_mark()) fail(CHUNK_END);
  return CHUNK_OK;
}

int ChunkReaderC::read(void* buffer, std::size_t count) {
  if (m_status != CHUNK_OK) return m_status;
  if (!source_open() || m_chunks.empty()) return CHUNK_NOT_OPEN;
  if (count == 0) return CHUNK_OK;
  // After a short read the front of the buffer may already be overwritten, so its content must not
  // be used on an error.
  if (buffer == nullptr || read_bytes(buffer, count) != count) return fail(CHUNK_READ_ERROR);
  return CHUNK_OK;
}

// Reads and drops count bytes in pieces of at most 256; 600 bytes go as 256, 256 and 88. Reading
// instead of seeking lets a string cut off by the end of the data show up as an error.
int ChunkReaderC::skip_string_rest(std::size_t count) {
  char scratch[256];
  while (count > 0) {
    const std::size_t n = std::min(count, sizeof scratch);
    if (read_bytes(scratch, n) != n) return fail(CHUNK_READ_ERROR);
    count -= n;
  }
  return CHUNK_OK;
}

int ChunkReaderC::read_string(char* buffer, std::size_t capacity) {
  // Whatever the result, the caller gets a terminated text.
  if (buffer != nullptr && capacity > 0) buffer[0] = '\0';
  if (m_status != CHUNK_OK) return m_status;
  if (!source_open() || m_chunks.empty()) return CHUNK_NOT_OPEN;
  unsigned char length_bytes[2];
  if (read_bytes(length_bytes, 2) != 2) return fail(CHUNK_READ_ERROR);
  const std::size_t length = static_cast<std::size_t>(length_bytes[0] | length_bytes[1] << 8);
  // Keep what fits (leaving room for the terminator) and skip the rest.
  const std::size_t keep = (buffer != nullptr && capacity > 0) ? std::min(length, capacity - 1) : 0;
  if (keep > 0) {
    const std::size_t got = read_bytes(buffer, keep);
    // Terminated after what actually arrived, so the text is valid even when the read fell short.
    buffer[got] = '\0';
    if (got != keep) return fail(CHUNK_READ_ERROR);
  }
  return skip_string_rest(length - keep);
}

int ChunkReaderC::read_string(std::string& text) {
  text.clear();
  if (m_status != CHUNK_OK) return m_status;
  if (!source_open() || m_chunks.empty()) return CHUNK_NOT_OPEN;
  unsigned char length_bytes[2];
  if (read_bytes(length_bytes, 2) != 2) return fail(CHUNK_READ_ERROR);
  const std::size_t length = static_cast<std::size_t>(length_bytes[0] | length_bytes[1] << 8);
  // The u16 length caps this allocation at 65535 bytes, however little data follows.
  text.resize(length);
  if (length > 0 && read_bytes(&text[0], length) != length) {
    // A partial text is discarded here, whereas the buffer form keeps the bytes that arrived.
    text.clear();
    return fail(CHUNK_READ_ERROR);
  }
  // A stored NUL ends the text, as it does for the buffer form.
  text.resize(std::strlen(text.c_str()));
  return CHUNK_OK;
}

// Taken when the inline path cannot serve the value: a file source, no open chunk, a set status or
// too few bytes left. read() finds out which, and value stays unchanged on failure.
int ChunkReaderC::read_u16_slow(std::uint16_t& value) {
  unsigned char b[2];
  const int result = read(b, sizeof b);
  if (result == CHUNK_OK) value = static_cast<std::uint16_t>(le_u16(b));
  return result;
}

int ChunkReaderC::read_u32_slow(std::uint32_t& value) {
  unsigned char b[4];
  const int result = read(b, sizeof b);
  if (result == CHUNK_OK) value = le_u32(b);
  return result;
}

int ChunkReaderC::read_double(double& value) {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  const int result = read_two_words(*this, low, high);
  if (result == CHUNK_OK) {
    // The low word is stored first: 1.0 is stored as 0 and then 0x3FF00000.
    const std::uint64_t u = static_cast<std::uint64_t>(high) << 32 | low;
    std::memcpy(&value, &u, sizeof value);
  }
  return result;
}

int ChunkReaderC::read_class_id(ClassIdC& class_id) {
  std::uint32_t word1 = 0;
  std::uint32_t word2 = 0;
  const int result = read_two_words(*this, word1, word2);
  if (result == CHUNK_OK) class_id = ClassIdC(word1, word2);
  return result;
}

int ChunkReaderC::get_status() const {
  return m_status;
}

// Only the field's address is kept, so the object holding it must stay alive and unmoved until the
// patches are applied.
void ChunkReaderC::add_file_patch(FileHandleC** field, int file_index) {
  m_file_patches.emplace_back(file_index, field);
}

int ChunkReaderC::get_file_patch_count() const {
  return static_cast<int>(m_file_patches.size());
}

FileHandleC** ChunkReaderC::get_file_patch_address(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= m_file_patches.size()) return nullptr;
  return m_file_patches[static_cast<std::size_t>(i)].second;
}

int ChunkReaderC::get_file_patch_index(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= m_file_patches.size()) return -1;
  return m_file_patches[static_cast<std::size_t>(i)].first;
}

ClassRegistryC* ChunkReaderC::get_class_registry() const {
  return m_registry;
}

int ChunkReaderC::get_error_count() const {
  return static_cast<int>(m_errors.size());
}

// The pointer refers to the stored string and may become invalid when add_error grows the list.
const char* ChunkReaderC::get_error(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= m_errors.size()) return nullptr;
  return m_errors[static_cast<std::size_t>(i)].c_str();
}

// A null text still counts as an error and is stored as an empty string.
void ChunkReaderC::add_error(const char* text) {
  m_errors.emplace_back(text != nullptr ? text : "");
}

std::uint64_t ChunkReaderC::get_size() const {
  return m_size;
}

std::uint64_t ChunkReaderC::get_position() const {
  return m_memory || m_file != nullptr ? tell() : 0;
}

bool ChunkReaderC::source_open() const {
  // The memory reader tests only for an open chunk.
  return m_memory || m_file != nullptr;
}

std::size_t ChunkReaderC::read_bytes(void* buffer, std::size_t count) {
  if (m_memory) {
    // At most the bytes left; the position moves by what was copied.
    if (m_block == nullptr || m_position >= m_size) return 0;
    const std::size_t n = std::min<std::size_t>(count, m_size - m_position);
    std::memcpy(buffer, m_block + m_position, n);
    m_position += n;
    return n;
  }
  if (m_file == nullptr) return 0;
  return std::fread(buffer, 1, count, m_file);
}

void ChunkReaderC::seek(std::uint64_t position) {
  if (m_memory) {
    // A chunk ending at the block's size is clamped onto the end mark, where open_block_chunk
    // finds no further header.
    const std::uint64_t last = m_size > 0 ? m_size - 1 : 0;
    m_position = static_cast<std::size_t>(std::min(position, last));
    return;
  }
  if (m_file == nullptr) return;
  // Chunk ends come from the data; keep the offset in range of off_t.
  const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX);
  fseeko(m_file, static_cast<off_t>(std::min(position, limit)), SEEK_SET);
}

std::uint64_t ChunkReaderC::tell() const {
  if (m_memory) return m_position;
  if (m_file == nullptr) return 0;
  // ftello gives -1 on failure, which is reported as position 0.
  const off_t position = ftello(m_file);
  return position > 0 ? static_cast<std::uint64_t>(position) : 0;
}

bool ChunkReaderC::at_data_end() const {
  if (m_memory) return m_position >= end_mark();
  // feof becomes true only after a read has run into the end, not by merely standing there.
  return m_file == nullptr || std::feof(m_file) != 0;
}

std::uint64_t ChunkReaderC::end_mark() const {
  // The memory reader's end mark is its last byte.
  if (m_memory) return m_size > 0 ? m_size - 1 : 0;
  return m_size;
}

// Nothing here switches back: from now on open() refuses files, and source_open() holds even
// without a block.
void ChunkReaderC::use_memory_source() {
  m_memory = true;
}

// Only the pointer is kept, so the block must outlive its use. Open chunks and the status survive
// this call; a new walk also needs reset_walk, or the old chunk ends would be applied to the new
// block.
void ChunkReaderC::attach_block(const void* data, std::size_t size, std::size_t position) {
  m_block = static_cast<const unsigned char*>(data);
  m_size = m_block != nullptr ? size : 0;
  m_position = m_block != nullptr ? position : 0;
  refresh_fast_limit();
}

// Leaves the position alone. With no chunk open the limit becomes 0, so the inline reads stay off
// until push_chunk.
void ChunkReaderC::reset_walk() {
  m_chunks.clear();
  m_status = CHUNK_OK;
  refresh_fast_limit();
}
