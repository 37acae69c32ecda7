/*
 * Reads, writes and measures the optional key block, with the three functions agreeing on one
 * layout. Keys are stored as raw bytes, so the caller's key_size must match the size used when
 * they were written.
 */
#include "engine/animation/veld_key_stream.h"

#include <cstdint>

#include "engine/foundation/stream.h"

namespace {

bool Writable(const VeldKeyList* keys, std::size_t key_size) {
  return keys != nullptr && keys->GetKeySize() == key_size;
}

}  // namespace

bool ReadVeldKeys(Stream& stream, std::size_t key_size, std::unique_ptr<VeldKeyList>& keys) {
  uint8_t has_keys = 0;
  stream.Read(has_keys);
  // An absent block is a success and leaves the caller's list as it was.
  if (has_keys == 0) return true;
  int32_t count = 0;
  if (!stream.ReadCount(count, key_size)) return false;
  auto read = std::make_unique<VeldKeyList>(key_size, static_cast<std::size_t>(count));
  if (!stream.Read(read->GetData(), read->GetByteCount())) return false;
  keys = std::move(read);
  return true;
}

void WriteVeldKeys(Stream& stream, const VeldKeyList* keys, std::size_t key_size) {
  const bool has_keys = Writable(keys, key_size);
  stream.Write(static_cast<uint8_t>(has_keys ? 1 : 0));
  if (!has_keys) return;
  stream.Write(static_cast<int32_t>(keys->GetCount()));
  stream.Write(keys->GetData(), keys->GetByteCount());
}

int GetVeldKeysStreamSize(const VeldKeyList* keys, std::size_t key_size) {
  // Two keys of 36 bytes take 1 + 4 + 72 = 77 bytes; an absent list takes 1.
  return 1 + (Writable(keys, key_size) ? 4 + static_cast<int>(keys->GetByteCount()) : 0);
}
