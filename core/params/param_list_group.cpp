/*
 * Keeps an effect's parameters as a list of pointers and moves their data to and from chunks. A
 * group without an original owns the objects and releases them; an undo copy made by create_linked
 * only borrows them. Copying therefore builds new parameters, while restoring takes over the same
 * pointers. Loading creates no parameters, so the list must be filled before load is called.
 */
#include "core/params/param_list_group.h"

#include "core/document/chunk_io.h"
#include "core/params/param.h"

namespace {
constexpr std::uint32_t CHUNK_SETTINGS = 0x1000;
constexpr std::uint32_t CHUNK_PARAM_BASE = 0x2000;
}  // namespace

ParamListGroupC* ParamListGroupC::create(EffectC* owner, const char* name, std::int32_t group_id) {
  ParamListGroupC* group = new ParamListGroupC(owner, group_id);
  group->set_name(name);
  return group;
}

ParamListGroupC* ParamListGroupC::create() {
  return new ParamListGroupC();
}

EditableC* ParamListGroupC::create_linked(EditableC* source) {
  return new ParamListGroupC(source);
}

ParamListGroupC::~ParamListGroupC() {
  // A linked undo copy shares these pointers with its source, so releasing them here would take
  // them from the group that owns them.
  if (get_original() == nullptr) release_params();
}

void ParamListGroupC::release_params() {
  for (ParamC* param : m_params) release_object(param);
  m_params.clear();
}

void ParamListGroupC::copy(const EditableC* source) {
  const ParamListGroupC* other = dynamic_cast<const ParamListGroupC*>(source);
  if (other == nullptr || other == this) return;
  ParamGroupC::copy(other);
  if (get_original() == nullptr) release_params();
  m_params.clear();
  for (ParamC* param : other->m_params) {
    ParamC* copy = static_cast<ParamC*>(param->duplicate());
    if (copy == nullptr) continue;
    // ParamC::copy also takes the parent, so without this the duplicate would report its changes
    // to the source group.
    copy->set_parent(this);
    m_params.push_back(copy);
  }
}

void ParamListGroupC::restore(EditableC* source) {
  const ParamListGroupC* other = dynamic_cast<const ParamListGroupC*>(source);
  if (other == nullptr || other == this) return;
  ParamGroupC::restore(source);
  m_params = other->m_params;
}

int ParamListGroupC::get_param_count() const {
  return static_cast<int>(m_params.size());
}

ParamC* ParamListGroupC::get_param(int i) const {
  if (i < 0 || i >= get_param_count()) return nullptr;
  return m_params[static_cast<std::size_t>(i)];
}

void ParamListGroupC::add_param(ParamC* param) {
  // The parent is not set here: a parameter notifies whichever group it was given at creation or
  // by set_parent.
  if (param != nullptr) m_params.push_back(param);
}

void ParamListGroupC::remove_param(int i) {
  if (i < 0 || i >= get_param_count()) return;
  m_params.erase(m_params.begin() + i);
}

ParamC* ParamListGroupC::find_param(std::int32_t id) const {
  for (ParamC* param : m_params) {
    if (param->get_id() == id) return param;
  }
  return nullptr;
}

int ParamListGroupC::save(ChunkWriterC* writer) {
  int r = writer->begin_chunk(CHUNK_SETTINGS, 1);
  if (r == CHUNK_WRITE_OK) r = ParamGroupC::save(writer);
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  for (ParamC* param : m_params) {
    if (r != CHUNK_WRITE_OK) break;
    // The ID is part of the chunk number, so ID 3 is saved as 0x2003 and load gets 3 back by
    // subtracting the base.
    r = writer->begin_chunk(CHUNK_PARAM_BASE + static_cast<std::uint32_t>(param->get_id()), 1);
    if (r == CHUNK_WRITE_OK) r = writer->write_u32(static_cast<std::uint32_t>(param->get_type()));
    if (r == CHUNK_WRITE_OK) r = param->save(writer);
    if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  }
  return r == CHUNK_WRITE_OK ? 0 : r;
}

int ParamListGroupC::load(ChunkReaderC* reader) {
  return chunk_io::walk_chunks(reader, [&](std::uint32_t id, std::uint32_t version) -> int {
    if (id == CHUNK_SETTINGS) {
      return version == 1 ? ParamGroupC::load(reader) : CHUNK_OK;
    }
    if (id < CHUNK_PARAM_BASE) return CHUNK_OK;
    ParamC* param = find_param(static_cast<std::int32_t>(id - CHUNK_PARAM_BASE));
    if (param == nullptr) return CHUNK_OK;
    std::uint32_t kind = 0;
    const int r = reader->read_u32(kind);
    if (r != CHUNK_OK) return r;
    // A parameter with the same ID but another kind keeps its present value, because its load
    // would expect different value chunks.
    if (kind != static_cast<std::uint32_t>(param->get_type())) return CHUNK_OK;
    return param->load(reader);
  });
}
