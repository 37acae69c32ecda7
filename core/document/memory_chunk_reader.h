#pragma once
// The chunk reader over a block of memory (not owned). Its typed reads are
// served inline from the block, bounds-checked like every other read. Positions are clamped
// into 0 .. size - 1 and the end of the data is size - 1; reads copy at most
// the bytes left. Where the file reader answers CHUNK_NOT_OPEN for "no file",
// this one tests only for an open chunk (a read with no block gives
// CHUNK_READ_ERROR, a walk gives CHUNK_END_OF_FILE).

#include "core/document/chunk_reader.h"

class MemoryChunkReaderC : public ChunkReaderC {
 public:
  explicit MemoryChunkReaderC(ClassRegistryC* registry = nullptr);
  ~MemoryChunkReaderC() override;

  // Stores the block and compares its first bytes with the signature: 0 with
  // the position just behind it, or 6 (block forgotten) on a mismatch or a
  // block shorter than the signature.
  int open_memory(const void* data, std::size_t size, const void* signature, std::size_t signature_length);

  // Not used on this reader: gives 3.
  int open(const char* file_name, const void* signature, std::size_t signature_length) override;
  // Forgets the block.
  int close() override;
  std::uint64_t get_size() const override;
  std::uint64_t get_position() const override;
};
