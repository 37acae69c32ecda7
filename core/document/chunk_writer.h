#pragma once
// Writing the chunk container. Every save writes through this interface;
// MemoryChunkWriterC and FileChunkWriterC implement it. A chunk's size field
// is filled in when the chunk ends.

#include <cstddef>
#include <cstdint>

class ClassIdC;

// Results of the writers.
enum : int {
  CHUNK_WRITE_OK = 0,
  CHUNK_WRITE_NOT_OPEN = 3,  // no chunk open for end_chunk, or no file
  CHUNK_WRITE_ERROR = 5,     // the data could not be written, or a chunk grew past 4 GB
};

// Longest name the savers write (names are cut to it).
constexpr std::size_t CHUNK_NAME_MAX_LENGTH = 255;
// Longest string the container can hold.
constexpr std::size_t CHUNK_STRING_MAX_LENGTH = 0xFFFF;

class ChunkWriterC {
 public:
  virtual ~ChunkWriterC() = default;

  // Starts a chunk nested in the current one.
  virtual int begin_chunk(std::uint32_t id, std::uint32_t version) = 0;
  // Finishes the innermost chunk, patching its size (header included).
  virtual int end_chunk() = 0;
  // Raw bytes.
  virtual int write(const void* data, std::size_t count) = 0;
  // The string form: u16 length and the bytes (cut to CHUNK_STRING_MAX_LENGTH).
  // Null is written as the empty string.
  virtual int write_string(const char* text);
  // Number of chunks begun and not yet ended.
  virtual int get_chunk_depth() const = 0;

  // A name: the string form cut to CHUNK_NAME_MAX_LENGTH characters.
  int write_name(const char* text);
  // Little-endian numbers and the two words of a class ID.
  int write_u8(std::uint8_t value);
  int write_u16(std::uint16_t value);
  int write_u32(std::uint32_t value);
  int write_i32(std::int32_t value);
  int write_float(float value);
  int write_double(double value);
  int write_class_id(const ClassIdC& class_id);
  // Writes a string cut to at most max_length bytes.
  int write_string_cut(const char* text, std::size_t max_length);
};
