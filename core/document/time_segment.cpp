/*
 * Decides whether a moment on the timeline is shown, from a start offset and a sorted key list
 * whose times are relative to it. Callers pass absolute times; relative() turns them into key
 * times and get_key_time turns them back, both saturating. Methods that add or retime a key sort
 * the list again, because is_visible takes the keys in pairs by position. Loading appends keys as
 * read and sorts once at the end.
 */
#include "core/document/time_segment.h"

#include <algorithm>

#include "core/document/chunk_io.h"
#include "core/document/undo.h"
#include "core/params/key.h"

namespace {
constexpr std::uint32_t CHUNK_START = 0x1000;
constexpr std::uint32_t CHUNK_KEY = 0x2000;
constexpr std::uint32_t VERSION = 2;

// a - b without overflow, saturated to the int32 range.
std::int32_t relative(std::int32_t absolute_time, std::int32_t start) {
  const std::int64_t r = std::int64_t(absolute_time) - start;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(r, INT32_MIN, INT32_MAX));
}
}  // namespace

TimeSegmentC* TimeSegmentC::create() {
  return new TimeSegmentC();
}

EditableC* TimeSegmentC::create_linked(EditableC* source) {
  return new TimeSegmentC(source);
}

TimeSegmentC::~TimeSegmentC() {
  // A segment with an original shares that one's keys after restore, so releasing them here would
  // free them twice.
  if (get_original() == nullptr) release_keys();
}

void TimeSegmentC::release_keys() {
  key_list::release_all(m_keys);
}

void TimeSegmentC::copy(const EditableC* source) {
  const TimeSegmentC* other = dynamic_cast<const TimeSegmentC*>(source);
  if (other == nullptr || other == this) return;
  m_start = other->m_start;
  if (get_original() == nullptr) release_keys();
  m_keys.clear();
  key_list::append_duplicates(m_keys, other->m_keys);
}

void TimeSegmentC::restore(EditableC* source) {
  const TimeSegmentC* other = dynamic_cast<const TimeSegmentC*>(source);
  if (other == nullptr || other == this) return;
  m_start = other->m_start;
  m_keys = other->m_keys;
}

int TimeSegmentC::get_key_count() const {
  return static_cast<int>(m_keys.size());
}

KeyC* TimeSegmentC::get_key(int i) const {
  return key_list::at(m_keys, i);
}

void TimeSegmentC::remove_key(int i) {
  key_list::remove_at(m_keys, i, get_undo(), get_original() == nullptr);
}

std::int32_t TimeSegmentC::get_key_time(int i) const {
  const KeyC* key = get_key(i);
  if (key == nullptr) return 0;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::int64_t(key->get_time()) + m_start, INT32_MIN, INT32_MAX));
}

void TimeSegmentC::set_key_time(int i, std::int32_t absolute_time) {
  KeyC* key = get_key(i);
  if (key == nullptr) return;
  UndoC* previous = key->start_edit(get_undo());
  key->set_time(relative(absolute_time, m_start));
  key->set_undo(previous);
  // Sorting can move the key, so index i may name a different key after this call.
  sort_keys();
}

KeyC* TimeSegmentC::find_key(std::int32_t absolute_time) const {
  return key_list::find(m_keys, relative(absolute_time, m_start));
}

KeyC* TimeSegmentC::add_key(std::int32_t absolute_time) {
  KeyC* key = new KeyC();
  key->set_time(relative(absolute_time, m_start));
  m_keys.push_back(key);
  sort_keys();
  if (get_undo() != nullptr) get_undo()->add_discardable_data(key, UNDO_OBJECT_ADDED);
  return key;
}

void TimeSegmentC::sort_keys() {
  key_list::sort_by_time(m_keys);
}

bool TimeSegmentC::is_visible(std::int32_t absolute_time) const {
  const std::int64_t r = std::int64_t(absolute_time) - m_start;
  // With start 100 and keys at 0, 50, 80 and 90, times 100 to 149 and 180 to 189 are visible. A
  // last key without a partner opens nothing.
  for (std::size_t i = 0; i + 1 < m_keys.size(); i += 2) {
    if (m_keys[i]->get_time() <= r && r < m_keys[i + 1]->get_time()) return true;
  }
  return false;
}

int TimeSegmentC::save(ChunkWriterC* writer) {
  int r = writer->begin_chunk(CHUNK_START, VERSION);
  if (r == CHUNK_WRITE_OK) r = writer->write_i32(m_start);
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  for (KeyC* key : m_keys) {
    if (r != CHUNK_WRITE_OK) break;
    r = writer->begin_chunk(CHUNK_KEY, VERSION);
    if (r == CHUNK_WRITE_OK) r = key->save(writer);
    if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  }
  return r;
}

int TimeSegmentC::load(ChunkReaderC* reader) {
  const int r = chunk_io::walk_chunks(reader, [&](std::uint32_t id, std::uint32_t version) -> int {
    if (id == CHUNK_START) {
      // Version 1 holds a second number after the start, read here and discarded.
      if (version == 1) {
        std::int32_t dropped = 0;
        const int rr = reader->read_i32(m_start);
        return rr != CHUNK_OK ? rr : reader->read_i32(dropped);
      }
      if (version == 2) return reader->read_i32(m_start);
      return CHUNK_OK;
    }
    if (id == CHUNK_KEY && (version == 1 || version == 2)) {
      KeyC* key = new KeyC();
      // The key joins the list before it is read, so a failed load still leaves it to be released
      // with the segment.
      m_keys.push_back(key);
      return key->load(reader);
    }
    return CHUNK_OK;
  });
  // CHUNK_END is the normal finish; other results go back to the caller with the keys unsorted.
  if (r == CHUNK_END) {
    sort_keys();
    return CHUNK_OK;
  }
  return r;
}
