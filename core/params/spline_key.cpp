/*
 * Stores one key of a numeric curve and converts it to and from its saved record. Values, incoming
 * tangent and outgoing tangent lie one after another in a single array, placed inside the key for
 * up to four values and on the heap above that. Only the values, time, flags and shape values are
 * saved; the tangents are not, so a loaded key needs its spline recomputed. The value count is
 * fixed by create(int) or taken over by copying, and loading never changes it.
 */
#include "core/params/spline_key.h"

#include <algorithm>
#include <cstring>

#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"

namespace {
constexpr std::uint8_t SPLINE_KEY_VERSION = 2;
// Time, flag byte and the five shape values behind the stored values.
constexpr std::size_t RECORD_TAIL = 4 + 1 + 5 * 4;

// Builds the number from single bytes, so neither the host's byte order nor the alignment of p
// matters: 01 02 00 00 gives 0x0201, or 513.
std::uint32_t le_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

float le_float(const unsigned char* p) {
  const std::uint32_t u = le_u32(p);
  float value;
  std::memcpy(&value, &u, sizeof value);
  return value;
}
}  // namespace

void SplineKeyC::load_record(const unsigned char* bytes, int stored_count) {
  float* array_values = values();
  // The pointer moves on for dropped values too, so that it ends on the time field. With three
  // stored values and a key of two, the third is skipped and the time is read at byte 12.
  for (int i = 0; i < stored_count; ++i, bytes += 4) {
    if (i < m_value_count) array_values[i] = le_float(bytes);
  }
  m_time = static_cast<std::int32_t>(le_u32(bytes));
  m_flags = bytes[4];
  m_ease_to = le_float(bytes + 5);
  m_ease_from = le_float(bytes + 9);
  m_tension = le_float(bytes + 13);
  m_continuity = le_float(bytes + 17);
  m_bias = le_float(bytes + 21);
}

SplineKeyC::SplineKeyC() {
  m_flags = FLAG_LINEAR;
}

SplineKeyC* SplineKeyC::create(int value_count) {
  SplineKeyC* key = new SplineKeyC();
  // The upper limit of 255 lets save write the count in one byte.
  key->size_array(std::clamp(value_count, 0, MAX_VALUE_COUNT));
  return key;
}

void SplineKeyC::size_array(int value_count) {
  m_value_count = value_count;
  // Three blocks of value_count floats: a count of 4 fills the 12 inline floats exactly, and a
  // count of 5 allocates 15. Both branches leave the array zeroed.
  const std::size_t floats = static_cast<std::size_t>(value_count) * 3;
  if (value_count > INLINE_VALUE_COUNT) {
    m_heap = std::make_unique<float[]>(floats);
  } else {
    m_heap.reset();
    std::fill_n(m_inline, floats, 0.0f);
  }
}

SplineKeyC* SplineKeyC::create() {
  return new SplineKeyC();
}

EditableC* SplineKeyC::create_linked(EditableC* source) {
  return new SplineKeyC(source);
}

void SplineKeyC::take_from(const SplineKeyC& other) {
  note_edit();
  m_time = other.m_time;
  m_flags = other.m_flags;
  // size_array zeroes the array, so copying a key onto itself would lose its values without this
  // test.
  if (&other != this) {
    size_array(other.m_value_count);
    std::copy_n(other.array(), static_cast<std::size_t>(m_value_count) * 3, array());
  }
  m_ease_to = other.m_ease_to;
  m_ease_from = other.m_ease_from;
  m_tension = other.m_tension;
  m_continuity = other.m_continuity;
  m_bias = other.m_bias;
}

void SplineKeyC::copy(const EditableC* source) {
  const SplineKeyC* other = dynamic_cast<const SplineKeyC*>(source);
  if (other != nullptr) take_from(*other);
}

void SplineKeyC::restore(EditableC* source) {
  SplineKeyC::copy(source);
}

void SplineKeyC::get_values(float* out) const {
  std::copy_n(values(), m_value_count, out);
}

// The non-const values() already calls note_edit, so none is needed here; the tangent setters rely
// on the same thing.
void SplineKeyC::set_values(const float* in) {
  std::copy_n(in, m_value_count, values());
}

void SplineKeyC::get_in_tangent(float* out) const {
  std::copy_n(in_tangent(), m_value_count, out);
}

void SplineKeyC::set_in_tangent(const float* in) {
  std::copy_n(in, m_value_count, in_tangent());
}

void SplineKeyC::get_out_tangent(float* out) const {
  std::copy_n(out_tangent(), m_value_count, out);
}

void SplineKeyC::set_out_tangent(const float* in) {
  std::copy_n(in, m_value_count, out_tangent());
}

int SplineKeyC::save(ChunkWriterC* writer) {
  int r = writer->write_u8(SPLINE_KEY_VERSION);
  if (r == CHUNK_WRITE_OK) r = writer->write_u8(static_cast<std::uint8_t>(m_value_count));
  const float* stored = array();
  // The values come first in the array, so stopping at m_value_count leaves both tangents out of
  // the record.
  for (int i = 0; i < m_value_count && r == CHUNK_WRITE_OK; ++i) r = writer->write_float(stored[i]);
  if (r == CHUNK_WRITE_OK) r = save_time_and_flags(writer);
  if (r == CHUNK_WRITE_OK) r = writer->write_float(m_ease_to);
  if (r == CHUNK_WRITE_OK) r = writer->write_float(m_ease_from);
  if (r == CHUNK_WRITE_OK) r = writer->write_float(m_tension);
  if (r == CHUNK_WRITE_OK) r = writer->write_float(m_continuity);
  if (r == CHUNK_WRITE_OK) r = writer->write_float(m_bias);
  return r;
}

int SplineKeyC::load(ChunkReaderC* reader) {
  note_edit();
  std::uint8_t version = 0;
  int r = reader->read_u8(version);
  if (r != CHUNK_OK) return r;
  // A newer record is passed over without an error, and the key keeps its present contents.
  if (version > SPLINE_KEY_VERSION) return CHUNK_OK;
  std::uint8_t stored_count = 0;
  r = reader->read_u8(stored_count);
  if (r != CHUNK_OK) return r;
  // The whole record at once where the reader has it in memory.
  const std::size_t record = 4 * static_cast<std::size_t>(stored_count) + RECORD_TAIL;
  // The length covers the stored count, not the key's own: two stored values need 8 + 25 = 33
  // bytes. On null the same fields are read one by one below, in the same order, and a failing
  // read leaves the earlier fields already changed.
  if (const unsigned char* bytes = reader->take_bytes(record)) {
    load_record(bytes, stored_count);
    return CHUNK_OK;
  }
  for (int i = 0; i < stored_count; ++i) {
    float value = 0.0f;
    r = reader->read_float(value);
    if (r != CHUNK_OK) return r;
    if (i < m_value_count) values()[i] = value;
  }
  r = load_time_and_flags(reader);
  if (r == CHUNK_OK) r = reader->read_float(m_ease_to);
  if (r == CHUNK_OK) r = reader->read_float(m_ease_from);
  if (r == CHUNK_OK) r = reader->read_float(m_tension);
  if (r == CHUNK_OK) r = reader->read_float(m_continuity);
  if (r == CHUNK_OK) r = reader->read_float(m_bias);
  return r;
}
