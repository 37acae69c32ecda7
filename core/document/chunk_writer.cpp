/*
 * Turns typed values into bytes for the chunk container, all of them ending in the virtual write
 * that a derived writer supplies. Numbers are split by shifts, so the stored order is
 * little-endian whatever the host's byte order. Strings carry a 16-bit length in front and no
 * terminator. The result of write is handed back unchanged, and the first failure stops the rest
 * of that value.
 */
#include "core/document/chunk_writer.h"

#include <cstring>

#include "core/registry/class_id.h"

namespace {

// Two little-endian words in stored order.
int write_two_words(ChunkWriterC& writer, std::uint32_t first, std::uint32_t second) {
  const int result = writer.write_u32(first);
  return result != CHUNK_WRITE_OK ? result : writer.write_u32(second);
}

}  // namespace

int ChunkWriterC::write_string(const char* text) {
  return write_string_cut(text, CHUNK_STRING_MAX_LENGTH);
}

int ChunkWriterC::write_name(const char* text) {
  return write_string_cut(text, CHUNK_NAME_MAX_LENGTH);
}

int ChunkWriterC::write_string_cut(const char* text, std::size_t max_length) {
  // The cap keeps the length within its u16 prefix: a max_length of 70000 would otherwise let a
  // long text store 4464 as its length, followed by far more bytes.
  if (max_length > CHUNK_STRING_MAX_LENGTH) max_length = CHUNK_STRING_MAX_LENGTH;
  // strnlen looks at no more than max_length bytes, so a longer text is cut here without being
  // scanned to its end.
  const std::size_t length = text != nullptr ? strnlen(text, max_length) : 0;
  const int result = write_u16(static_cast<std::uint16_t>(length));
  // An empty or null text is complete with its two length bytes.
  if (result != CHUNK_WRITE_OK || length == 0) return result;
  return write(text, length);
}

int ChunkWriterC::write_u8(std::uint8_t value) {
  return write(&value, 1);
}

int ChunkWriterC::write_u16(std::uint16_t value) {
  const unsigned char b[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
  return write(b, sizeof b);
}

int ChunkWriterC::write_u32(std::uint32_t value) {
  const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  return write(b, sizeof b);
}

int ChunkWriterC::write_i32(std::int32_t value) {
  return write_u32(static_cast<std::uint32_t>(value));
}

int ChunkWriterC::write_float(float value) {
  std::uint32_t u = 0;
  // Takes the bit pattern, not a converted number: 1.0f becomes 0x3F800000 and is stored as 00 00
  // 80 3F.
  std::memcpy(&u, &value, sizeof u);
  return write_u32(u);
}

int ChunkWriterC::write_double(double value) {
  std::uint64_t u = 0;
  std::memcpy(&u, &value, sizeof u);
  // The low word goes first, which makes the eight bytes one little-endian value: 1.0 gives the
  // words 0 and 0x3FF00000.
  return write_two_words(*this, static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(u >> 32));
}

int ChunkWriterC::write_class_id(const ClassIdC& class_id) {
  return write_two_words(*this, class_id.m_word1, class_id.m_word2);
}
