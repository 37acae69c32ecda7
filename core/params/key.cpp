/*
 * Copies, saves and loads the time and flags of a key, and handles the vectors of key pointers
 * that owners keep. Changes to a key go through note_edit(), so a list owner holding the counter
 * can tell that data taken from the keys is out of date. The key_list functions work on the
 * caller's vector; release_all() and remove_at() are the ones that give up keys.
 */
#include "core/params/key.h"

#include <algorithm>

#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/document/undo.h"

namespace {
constexpr std::uint8_t KEY_VERSION = 2;
}

KeyC* KeyC::create() {
  return new KeyC();
}

EditableC* KeyC::create_linked(EditableC* source) {
  return new KeyC(source);
}

void KeyC::copy(const EditableC* source) {
  const KeyC* other = dynamic_cast<const KeyC*>(source);
  if (other == nullptr) return;
  m_time = other->m_time;
  m_flags = other->m_flags;
  note_edit();
}

// The qualified call stays with the base fields even when a derived key overrides copy().
void KeyC::restore(EditableC* source) {
  KeyC::copy(source);
}

int KeyC::save_time_and_flags(ChunkWriterC* writer) const {
  int r = writer->write_i32(m_time);
  if (r != CHUNK_WRITE_OK) return r;
  // The cast keeps the low eight bits, and the mask drops the unstored bit: flags 0x3 are written
  // as 0x2.
  return writer->write_u8(static_cast<std::uint8_t>(m_flags & ~FLAG_UNSTORED));
}

int KeyC::load_time_and_flags(ChunkReaderC* reader) {
  // Counted before reading, since a failed read of the flags still leaves the new time in place.
  note_edit();
  std::int32_t time = 0;
  std::uint8_t flags = 0;
  int r = reader->read_i32(time);
  if (r != CHUNK_OK) return r;
  m_time = time;
  r = reader->read_u8(flags);
  if (r != CHUNK_OK) return r;
  m_flags = flags;
  return CHUNK_OK;
}

int KeyC::save(ChunkWriterC* writer) {
  const int r = writer->write_u8(KEY_VERSION);
  if (r != CHUNK_WRITE_OK) return r;
  return save_time_and_flags(writer);
}

int KeyC::load(ChunkReaderC* reader) {
  std::uint8_t version = 0;
  int r = reader->read_u8(version);
  if (r != CHUNK_OK) return r;
  // In version 1 extra words precede the time, so they must be consumed to reach it: a count of 3
  // means three 32-bit reads.
  if (version == 1) {
    // A word count and as many words, dropped.
    std::uint8_t count = 0;
    r = reader->read_u8(count);
    if (r != CHUNK_OK) return r;
    for (int i = 0; i < count; ++i) {
      std::uint32_t dropped = 0;
      r = reader->read_u32(dropped);
      if (r != CHUNK_OK) return r;
    }
  } else if (version != 2) {
    // Any other version leaves time and flags as they were and still reports success.
    return CHUNK_OK;
  }
  return load_time_and_flags(reader);
}

namespace key_list {

void release_all(std::vector<KeyC*>& keys) {
  for (KeyC* key : keys) release_object(key);
  keys.clear();
}

void append_duplicates(std::vector<KeyC*>& keys, const std::vector<KeyC*>& source) {
  for (KeyC* key : source) {
    KeyC* copy = static_cast<KeyC*>(key->duplicate());
    if (copy != nullptr) keys.push_back(copy);
  }
}

void sort_by_time(std::vector<KeyC*>& keys) {
  const auto earlier = [](const KeyC* a, const KeyC* b) { return a->get_time() < b->get_time(); };
  // Keys usually arrive in order; a stable sort of sorted keys changes nothing.
  if (!std::is_sorted(keys.begin(), keys.end(), earlier)) std::stable_sort(keys.begin(), keys.end(), earlier);
}

KeyC* at(const std::vector<KeyC*>& keys, int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= keys.size()) return nullptr;
  return keys[static_cast<std::size_t>(i)];
}

KeyC* find(const std::vector<KeyC*>& keys, std::int32_t time) {
  for (KeyC* key : keys) {
    if (key->get_time() == time) return key;
  }
  return nullptr;
}

// The key leaves the list before it is handed on or released, so the list keeps no pointer to it.
// With neither an undo record nor ownership it is only unlisted.
void remove_at(std::vector<KeyC*>& keys, int i, UndoC* undo, bool owner) {
  KeyC* key = at(keys, i);
  if (key == nullptr) return;
  keys.erase(keys.begin() + i);
  if (undo != nullptr) {
    undo->add_discardable_data(key, UNDO_OBJECT_REMOVED);
  } else if (owner) {
    release_object(key);
  }
}

}  // namespace key_list
