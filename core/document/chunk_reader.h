#pragma once
// Reading the chunk container of documents and saved objects.
//
// A chunk is a header of three little-endian u32 words (id, version, size of
// the whole chunk including the 12-byte header) followed by its data; a
// container chunk's data is a sequence of chunks. Strings are a u16 length and
// that many bytes. Loaders walk a container with
//
//     while ((r = reader->open_chunk()) == CHUNK_OK) {
//         ... get_chunk_id / get_chunk_version, reads ...
//         reader->close_chunk();
//     }
//     // r == CHUNK_END: the enclosing chunk has ended
//
// and stop at the first result other than 0 or 1, passing it up.
//
// ChunkReaderC reads a file; MemoryChunkReaderC (memory_chunk_reader.h) reads a
// block of memory, and its typed reads are served inline from the block. A read error (5) and the end of the data (1)
// are sticky: once set, every walking operation gives them without doing anything.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

class ClassIdC;
class ClassRegistryC;
class FileHandleC;

// Status codes of the readers.
enum : int {
  CHUNK_OK = 0,
  CHUNK_END = 1,          // end of the enclosing chunk, or (sticky) of the data
  CHUNK_END_OF_FILE = 2,  // end of the data reached while looking for a header
  CHUNK_NOT_OPEN = 3,     // nothing open, already open, or no chunk open
  CHUNK_READ_ERROR = 5,   // short read of a header, data or a string; bad header
  CHUNK_WRONG_SIGNATURE = 6,
};

constexpr std::uint32_t CHUNK_HEADER_SIZE = 12;

// The document signature (no terminator is stored).
constexpr char DOCUMENT_SIGNATURE[] = "BRASK|VELDRANE";
constexpr std::size_t DOCUMENT_SIGNATURE_LENGTH = sizeof(DOCUMENT_SIGNATURE) - 1;

class ChunkReaderC {
 public:
  // The registry is not owned; loaders create objects by class ID through it.
  explicit ChunkReaderC(ClassRegistryC* registry = nullptr);
  virtual ~ChunkReaderC();
  ChunkReaderC(const ChunkReaderC&) = delete;
  ChunkReaderC& operator=(const ChunkReaderC&) = delete;

  // Opens the file (binary) and checks the signature: 3 when a file is
  // already open or it cannot be opened, 6 on a mismatch (the file is
  // closed), 0 with the position just behind the signature.
  virtual int open(const char* file_name, const void* signature, std::size_t signature_length);
  virtual int close();

  // Opens the next chunk: 0 (pushed), 1 at the end of the enclosing chunk,
  // 2 at the end of the data, 3 when nothing is open, 5 on a short header,
  // and a sticky 5 on a stored size below 12.
  virtual int open_chunk();
  // open_chunk, giving the opened chunk's id and version (left alone when
  // none was opened): the walk's one call per chunk.
  int open_chunk(std::uint32_t& id, std::uint32_t& version) {
    const int result = open_chunk();
    if (result == CHUNK_OK && !m_chunks.empty()) {
      id = m_chunks.back().id;
      version = m_chunks.back().version;
    }
    return result;
  }
  // The innermost open chunk's id, version and data size (header excluded);
  // 0 when none is open.
  virtual std::uint32_t get_chunk_id() const;
  virtual std::uint32_t get_chunk_version() const;
  virtual std::uint32_t get_chunk_size() const;
  virtual int get_chunk_depth() const;
  // Moves to the end of the innermost chunk and pops it.
  virtual int skip_chunk();
  // skip_chunk; when that reaches the end of the data the status becomes 1.
  virtual int close_chunk();
  // Exactly count bytes, or 5 (sticky). Reads are not bounded by the chunk end.
  virtual int read(void* buffer, std::size_t count);
  // A stored string into a buffer of capacity bytes, NUL-terminated. A string
  // longer than capacity - 1 is cut to fit and the rest of it skipped.
  virtual int read_string(char* buffer, std::size_t capacity);
  virtual int get_status() const;

  // Pending file references: the field is filled with the handle of the
  // given file index once the whole document is read.
  virtual void add_file_patch(FileHandleC** field, int file_index);
  virtual int get_file_patch_count() const;
  virtual FileHandleC** get_file_patch_address(int i) const;  // null out of range
  virtual int get_file_patch_index(int i) const;              // -1 out of range

  virtual ClassRegistryC* get_class_registry() const;

  virtual int get_error_count() const;
  virtual const char* get_error(int i) const;  // null out of range
  virtual void add_error(const char* text);

  // Total size of the data, and the current read position (0 when nothing is open).
  virtual std::uint64_t get_size() const;
  virtual std::uint64_t get_position() const;

  // Conveniences over read / read_string. Numbers are little-endian. Over a
  // memory block with a chunk open and the bytes there, the typed reads take
  // them straight from the block; otherwise they go through read().
  template <std::size_t N>
  int read_string(char (&buffer)[N]) {
    return read_string(buffer, N);
  }
  int read_string(std::string& text);
  int read_u8(std::uint8_t& value) {
    if (m_position + 1 > m_fast_limit) return read(&value, 1);
    value = m_block[m_position++];
    return CHUNK_OK;
  }
  int read_u16(std::uint16_t& value) {
    if (m_position + 2 > m_fast_limit) return read_u16_slow(value);
    value = static_cast<std::uint16_t>(le_u16(m_block + m_position));
    m_position += 2;
    return CHUNK_OK;
  }
  int read_u32(std::uint32_t& value) {
    if (m_position + 4 > m_fast_limit) return read_u32_slow(value);
    value = le_u32(m_block + m_position);
    m_position += 4;
    return CHUNK_OK;
  }
  int read_i32(std::int32_t& value) {
    std::uint32_t u = 0;
    const int result = read_u32(u);
    if (result == CHUNK_OK) value = static_cast<std::int32_t>(u);
    return result;
  }
  int read_float(float& value) {
    std::uint32_t u = 0;
    const int result = read_u32(u);
    if (result == CHUNK_OK) std::memcpy(&value, &u, sizeof value);
    return result;
  }
  int read_double(double& value);
  int read_class_id(ClassIdC& class_id);
  // The next count bytes straight from a memory block, the position moved
  // past them; null (nothing read) when they are not all there or reads must
  // go through read(). Loaders decode fixed-size records from it.
  const unsigned char* take_bytes(std::size_t count) {
    if (count > m_fast_limit || m_position > m_fast_limit - count) return nullptr;
    const unsigned char* bytes = m_block + m_position;
    m_position += count;
    return bytes;
  }

 protected:
  // The memory reader's source: the walk then reads the block (not owned)
  // instead of a file. Positions are clamped into 0 .. size - 1.
  void use_memory_source();
  void attach_block(const void* data, std::size_t size, std::size_t position);

  // Forgets the open chunks and the status (a new source is open).
  void reset_walk();

 private:
  struct OpenChunkC {
    std::uint32_t id;
    std::uint32_t version;
    std::uint32_t data_size;
    std::uint64_t end;
  };

  static std::uint32_t le_u16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }
  static std::uint32_t le_u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }

  int read_u16_slow(std::uint16_t& value);
  int read_u32_slow(std::uint32_t& value);
  int fail(int status);
  // open_chunk over the memory block, and the push of a read header.
  int open_block_chunk();
  int push_chunk(const unsigned char* header, std::uint64_t data_start);
  int skip_string_rest(std::size_t count);
  // The typed reads may take the block directly while a block is open, the
  // status is clear and a chunk is open; this keeps m_fast_limit in step.
  void refresh_fast_limit() {
    m_fast_limit =
        (m_block != nullptr && m_status == CHUNK_OK && !m_chunks.empty()) ? static_cast<std::size_t>(m_size) : 0;
  }

  // The source the walk runs over.
  bool source_open() const;                                 // the "no file" test
  std::size_t read_bytes(void* buffer, std::size_t count);  // bytes actually read
  void seek(std::uint64_t position);
  std::uint64_t tell() const;
  bool at_data_end() const;        // end test of open_chunk
  std::uint64_t end_mark() const;  // position at which close_chunk sets 1

  // The memory block: read position and the limit below which typed reads
  // are served from it (0 when they must go through read()).
  const unsigned char* m_block = nullptr;
  std::size_t m_position = 0;
  std::size_t m_fast_limit = 0;
  bool m_memory = false;

  std::FILE* m_file = nullptr;
  std::uint64_t m_size = 0;  // of the file or the block
  std::vector<OpenChunkC> m_chunks;
  int m_status = CHUNK_OK;
  ClassRegistryC* m_registry;
  std::vector<std::pair<int, FileHandleC**>> m_file_patches;
  std::vector<std::string> m_errors;
};
