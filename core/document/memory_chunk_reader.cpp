/*
 * Serves chunk reads from a caller's memory block, with the walking and reading done by the base
 * class. A block has to be attached through open_memory first, since opening by file name is
 * refused.
 */
#include "core/document/memory_chunk_reader.h"

#include <cstring>

MemoryChunkReaderC::MemoryChunkReaderC(ClassRegistryC* registry) : ChunkReaderC(registry) {
  use_memory_source();
}

MemoryChunkReaderC::~MemoryChunkReaderC() = default;

int MemoryChunkReaderC::open_memory(const void* data, std::size_t size, const void* signature,
                                    std::size_t signature_length) {
  reset_walk();
  const std::size_t stored = data != nullptr ? size : 0;
  // The length test comes first so that the comparison stays inside the block. Null data counts as
  // length 0 and passes only with an empty signature.
  if (stored < signature_length ||
      (signature_length > 0 && (signature == nullptr || std::memcmp(data, signature, signature_length) != 0))) {
    attach_block(nullptr, 0, 0);
    return CHUNK_WRONG_SIGNATURE;
  }
  attach_block(data, stored, signature_length);
  return CHUNK_OK;
}

int MemoryChunkReaderC::open(const char*, const void*, std::size_t) {
  return CHUNK_NOT_OPEN;
}

int MemoryChunkReaderC::close() {
  return ChunkReaderC::close();
}

std::uint64_t MemoryChunkReaderC::get_size() const {
  return ChunkReaderC::get_size();
}

std::uint64_t MemoryChunkReaderC::get_position() const {
  return ChunkReaderC::get_position();
}
