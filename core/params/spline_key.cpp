#include "core/params/spline_key.h"

#include <algorithm>

#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"

namespace {
constexpr std::uint8_t SPLINE_KEY_VERSION = 2;
}

SplineKeyC::SplineKeyC() {
  m_flags = FLAG_LINEAR;
}

SplineKeyC* SplineKeyC::create(int value_count) {
  SplineKeyC* key = new SplineKeyC();
  key->size_array(std::clamp(value_count, 0, MAX_VALUE_COUNT));
  return key;
}

void SplineKeyC::size_array(int value_count) {
  m_value_count = value_count;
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
  m_time = other.m_time;
  m_flags = other.m_flags;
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
  for (int i = 0; i < m_value_count && r == CHUNK_WRITE_OK; ++i) r = writer->write_float(values()[i]);
  if (r == CHUNK_WRITE_OK) r = save_time_and_flags(writer);
  if (r == CHUNK_WRITE_OK) r = writer->write_float(m_ease_to);
  if (r == CHUNK_WRITE_OK) r = writer->write_float(m_ease_from);
  if (r == CHUNK_WRITE_OK) r = writer->write_float(m_tension);
  if (r == CHUNK_WRITE_OK) r = writer->write_float(m_continuity);
  if (r == CHUNK_WRITE_OK) r = writer->write_float(m_bias);
  return r;
}

int SplineKeyC::load(ChunkReaderC* reader) {
  std::uint8_t version = 0;
  int r = reader->read_u8(version);
  if (r != CHUNK_OK) return r;
  if (version > SPLINE_KEY_VERSION) return CHUNK_OK;
  std::uint8_t stored_count = 0;
  r = reader->read_u8(stored_count);
  if (r != CHUNK_OK) return r;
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
