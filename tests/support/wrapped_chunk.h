#pragma once
// Saving and loading one document object inside a wrapper chunk, for tests.
// The bytes start with the 4-byte signature "TEST", then one chunk (id
// WRAPPER_CHUNK_ID, version 1) holding what the object's save writes.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/document/memory_chunk_reader.h"
#include "core/document/memory_chunk_writer.h"

class EditableC;
class ClassRegistryC;

constexpr std::uint32_t WRAPPER_CHUNK_ID = 0xABCD;

// The bytes of the object's save inside the wrapper; empty when the save fails.
std::vector<std::uint8_t> save_wrapped(EditableC* object);

// The bytes of whatever body writes inside the wrapper (hand-made fixtures).
std::vector<std::uint8_t> write_wrapped(const std::function<void(ChunkWriterC&)>& body);

// A reader positioned inside the wrapper chunk of the bytes.
class WrappedReaderC {
 public:
  explicit WrappedReaderC(const std::vector<std::uint8_t>& bytes, ClassRegistryC* registry = nullptr);

  // object->load on the wrapper's content; the object's result.
  int load(EditableC* object);
  // True when the signature matched and the wrapper chunk opened.
  bool is_open() const { return m_open; }
  MemoryChunkReaderC& reader() { return m_reader; }

 private:
  std::vector<std::uint8_t> m_bytes;
  MemoryChunkReaderC m_reader;
  bool m_open = false;
};
