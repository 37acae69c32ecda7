/*
 * Keeps the state common to effects: name, flags, layer and time segment. copy fills the effect's
 * own segment, whereas restore takes over the source's pointer, so an undo copy and its source
 * refer to one segment. The destructor therefore releases the segment only when there is no
 * original.
 */
#include "core/document/effect.h"

#include "core/document/chunk_io.h"
#include "core/document/time_segment.h"

EffectC::EffectC() : m_segment(new TimeSegmentC()) {}

EffectC::~EffectC() {
  if (get_original() == nullptr) release_object(m_segment);
}

void EffectC::copy(const EditableC* source) {
  const EffectC* other = dynamic_cast<const EffectC*>(source);
  if (other == nullptr || other == this) return;
  m_name = other->m_name;
  m_flags = other->m_flags;
  // The contents are copied and not the pointer, so both effects can release their own segment
  // later.
  if (m_segment != nullptr && other->m_segment != nullptr) m_segment->copy(other->m_segment);
  m_layer = other->m_layer;
}

void EffectC::restore(EditableC* source) {
  EffectC* other = dynamic_cast<EffectC*>(source);
  if (other == nullptr || other == this) return;
  m_name = other->m_name;
  m_flags = other->m_flags;
  // The old pointer is not released: an undo copy starts with none, and an effect restored from
  // its undo copy normally gets back the pointer it already has.
  m_segment = other->m_segment;
  m_layer = other->m_layer;
}

SuperClassIdC EffectC::get_super_class_id() const {
  return SUPERCLASS_EFFECT;
}

int EffectC::on_param_changed(std::int32_t /*group_id*/, std::int32_t /*param_id*/, std::int32_t /*time*/) {
  return 0;
}

int EffectC::save(ChunkWriterC* writer) {
  int r = chunk_io::write_text(writer, m_name, CHUNK_NAME_MAX_LENGTH);
  if (r == CHUNK_WRITE_OK) r = writer->write_u32(m_flags);
  if (r == CHUNK_WRITE_OK && m_segment != nullptr) r = m_segment->save(writer);
  return r;
}

int EffectC::load(ChunkReaderC* reader) {
  int r = chunk_io::read_text(reader, &m_name, CHUNK_NAME_MAX_LENGTH);
  if (r == CHUNK_OK) r = reader->read_u32(m_flags);
  // This has to come last, as the segment consumes the rest of the enclosing chunk.
  if (r == CHUNK_OK && m_segment != nullptr) m_segment->load(reader);
  return CHUNK_OK;
}
