/*
 * Holds the name, flag word and group ID common to parameter groups, and passes a parameter's
 * change up to the owning effect with the group ID added. Derived groups call these methods from
 * their own overrides.
 */
#include "core/params/param_group.h"

#include "core/document/chunk_io.h"
#include "core/document/effect.h"

void ParamGroupC::copy(const EditableC* source) {
  const ParamGroupC* other = dynamic_cast<const ParamGroupC*>(source);
  if (other == nullptr || other == this) return;
  m_name = other->m_name;
  m_flags = other->m_flags;
  m_group_id = other->m_group_id;
}

void ParamGroupC::restore(EditableC* source) {
  const ParamGroupC* other = dynamic_cast<const ParamGroupC*>(source);
  if (other == nullptr || other == this) return;
  // The qualified call stays in this class. A virtual call would run the derived copy, which in
  // ParamListGroupC duplicates the parameters.
  ParamGroupC::copy(other);
  m_owner = other->m_owner;
}

int ParamGroupC::save(ChunkWriterC* writer) {
  const int r = chunk_io::write_text(writer, m_name, CHUNK_NAME_MAX_LENGTH);
  if (r != CHUNK_WRITE_OK) return r;
  return writer->write_u32(m_flags);
}

int ParamGroupC::load(ChunkReaderC* reader) {
  const int r = chunk_io::read_text(reader, &m_name, CHUNK_NAME_MAX_LENGTH);
  if (r != CHUNK_OK) return r;
  return reader->read_u32(m_flags);
}

int ParamGroupC::on_param_changed(std::int32_t param_id, std::int32_t time) {
  if (m_owner == nullptr) return 0;
  return m_owner->on_param_changed(m_group_id, param_id, time);
}
