/*
 * Stores parameters as pairs of pointer and chunk ID, where the position in the list serves as the
 * parameter's ID, and keeps a second list of positions that sets the order of writing. Derived
 * constructors fill both through add_param and may then reorder the second one. Saving follows the
 * write order, while loading looks up each chunk by its ID and so accepts the chunks in any order.
 * The typed readers at the end let derived groups evaluate themselves by position without checking
 * types.
 */
#include "plugins/image/fixed_param_group.h"

#include "core/document/chunk_io.h"
#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/params/color_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/vector2_param.h"
#include "core/values/color.h"
#include "core/values/vector2.h"

FixedParamGroupC::FixedParamGroupC(EffectC* owner, const char* name) : ParamGroupC(owner, 0) {
  set_name(name);
}

FixedParamGroupC::FixedParamGroupC(EditableC* source) : ParamGroupC(source) {}

FixedParamGroupC::~FixedParamGroupC() {
  // An undo copy holds the same pointers as its source, so releasing them here would take them
  // away from the group that owns them.
  if (get_original() != nullptr) return;
  for (EntryC& e : m_entries) release_object(e.param);
}

void FixedParamGroupC::add_param(ParamC* param, uint32_t chunk) {
  m_entries.push_back({param, chunk});
  // The new position goes to the end of the write order, so a parameter added after set_save_order
  // is written last.
  m_save_order.push_back(static_cast<int>(m_entries.size()) - 1);
}

void FixedParamGroupC::set_save_order(const std::vector<uint32_t>& chunks) {
  m_save_order.clear();
  for (uint32_t chunk : chunks) {
    // A chunk that matches no entry adds nothing, and an entry whose chunk is not listed is left
    // out of later saves.
    for (size_t i = 0; i < m_entries.size(); ++i) {
      if (m_entries[i].chunk == chunk) m_save_order.push_back(static_cast<int>(i));
    }
  }
}

int FixedParamGroupC::get_param_count() const {
  return static_cast<int>(m_entries.size());
}

ParamC* FixedParamGroupC::get_param(int i) const {
  return i >= 0 && i < get_param_count() ? m_entries[static_cast<size_t>(i)].param : nullptr;
}

uint32_t FixedParamGroupC::get_param_chunk(int i) const {
  return i >= 0 && i < get_param_count() ? m_entries[static_cast<size_t>(i)].chunk : 0;
}

void FixedParamGroupC::copy(const EditableC* source) {
  ParamGroupC::copy(source);
  const auto* other = dynamic_cast<const FixedParamGroupC*>(source);
  if (other == nullptr) return;
  for (int i = 0; i < get_param_count(); ++i) {
    ParamC* mine = get_param(i);
    const ParamC* theirs = other->get_param(i);
    // Parameters are paired by position and must agree in type; a pair that differs is passed over
    // and keeps its own value.
    if (mine != nullptr && theirs != nullptr && mine->get_type() == theirs->get_type()) {
      mine->copy(theirs);
      mine->set_parent(this);  // the copy took the other's group; changes are ours to report
    }
  }
}

void FixedParamGroupC::restore(EditableC* source) {
  ParamGroupC::restore(source);
  const auto* other = dynamic_cast<const FixedParamGroupC*>(source);
  if (other == nullptr) return;
  // Only pointers are taken, so afterwards both groups refer to the same parameter objects, unlike
  // copy, which writes into this group's own.
  m_entries = other->m_entries;
  m_save_order = other->m_save_order;
}

int FixedParamGroupC::save(ChunkWriterC* writer) {
  int r = writer->begin_chunk(FIXED_GROUP_CHUNK_BASE, FIXED_GROUP_CHUNK_VERSION);
  if (r == CHUNK_WRITE_OK) r = ParamGroupC::save(writer);
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  // The first failure stays in r: it stops the loop, skips the remaining steps and becomes the
  // answer.
  for (int index : m_save_order) {
    if (r != CHUNK_WRITE_OK) break;
    const EntryC& e = m_entries[static_cast<size_t>(index)];
    r = writer->begin_chunk(e.chunk, FIXED_GROUP_CHUNK_VERSION);
    if (r == CHUNK_WRITE_OK) r = e.param->save(writer);
    if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  }
  return r;
}

int FixedParamGroupC::load(ChunkReaderC* reader) {
  return chunk_io::walk_chunks(reader, [&](uint32_t id, uint32_t version) -> int {
    // Answering CHUNK_OK without reading lets the walk go on, so a parameter with no matching
    // chunk keeps the value it had.
    if (version != FIXED_GROUP_CHUNK_VERSION) return CHUNK_OK;
    if (id == FIXED_GROUP_CHUNK_BASE) return ParamGroupC::load(reader);
    for (const EntryC& e : m_entries) {
      if (e.chunk == id) return e.param->load(reader);
    }
    return CHUNK_OK;
  });
}

int32_t FixedParamGroupC::int_at(int i, int32_t time) const {
  int32_t v = 0;
  // The cast gives null both for a position out of range and for another parameter type, so either
  // case leaves the fallback in v.
  if (const auto* p = dynamic_cast<const IntParamC*>(get_param(i))) p->get_value(time, &v);
  return v;
}

float FixedParamGroupC::float_at(int i, int32_t time) const {
  float v = 0.0f;
  if (const auto* p = dynamic_cast<const FloatParamC*>(get_param(i))) p->get_value(time, &v);
  return v;
}

Vector2C FixedParamGroupC::vector2_at(int i, int32_t time) const {
  Vector2C v;
  if (const auto* p = dynamic_cast<const Vector2ParamC*>(get_param(i))) p->get_value(time, v);
  return v;
}

ColorC FixedParamGroupC::colour_at(int i, int32_t time) const {
  // The fallback is opaque black, not a fully transparent colour.
  ColorC v(0.0f, 0.0f, 0.0f, 1.0f);
  if (const auto* p = dynamic_cast<const ColorParamC*>(get_param(i))) p->get_value(time, v);
  return v;
}

IntParamC* make_labelled_int(ParamGroupC* group, const char* name, int32_t value, int32_t id, int32_t min, int32_t max,
                             const std::vector<std::pair<int32_t, const char*>>& labels) {
  IntParamC* p = IntParamC::create(group, name, value, id, ParamC::STYLE_LABELS, true, min, max, 1);
  if (p != nullptr) {
    for (const auto& [label_value, text] : labels) p->add_label(label_value, text);
  }
  return p;
}
