/*
 * Holds a parameter list that is built at run time, so the file must describe each parameter as
 * well as its value. Saving writes type, name and style ahead of the value; loading and copying
 * both use make_param to build a matching object before filling it. The group owns its parameters,
 * but an undo copy only borrows the pointers it gets from a restore.
 */
#include "plugins/scene_player/oxa_param_group.h"

#include <string>

#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/params/color_param.h"
#include "core/params/file_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/text_param.h"
#include "core/params/vector2_param.h"
#include "core/params/vector3_param.h"
#include "core/values/color.h"
#include "core/values/vector2.h"
#include "core/values/vector3.h"

OxaParamGroupC::OxaParamGroupC(EffectC* owner, const char* name, std::int32_t group_id) : ParamGroupC(owner, group_id) {
  set_name(name);
}

OxaParamGroupC::~OxaParamGroupC() {
  // An undo copy's pointers belong to its source, so it leaves them alone.
  if (get_original() == nullptr) release_params();
}

void OxaParamGroupC::release_params() {
  for (ParamC* p : m_params) release_object(p);
  m_params.clear();
}

OxaParamGroupC* OxaParamGroupC::create() {
  return new OxaParamGroupC();
}

EditableC* OxaParamGroupC::create_linked(EditableC* source) {
  return new OxaParamGroupC(source);
}

// The new parameter starts with placeholder values that copy or load then replaces. The type may
// come straight from a file, so callers must expect null for an unknown one.
ParamC* OxaParamGroupC::make_param(ParamGroupC* parent, std::int32_t type, const char* name, std::int32_t id,
                                   std::uint32_t style) {
  const auto s = static_cast<std::int32_t>(style);
  switch (type) {
    case ParamC::TYPE_INT:
      return IntParamC::create(parent, name, 0, id, s, true, 0, 0, 1);
    case ParamC::TYPE_FLOAT:
      return FloatParamC::create(parent, name, 0.0f, id, s, true, 0.0f, 0.0f, 0.01f);
    case ParamC::TYPE_VECTOR2:
      return Vector2ParamC::create(parent, name, Vector2C(0, 0), id, s, true, Vector2C(0, 0), Vector2C(0, 0), 0.1f);
    case ParamC::TYPE_VECTOR3:
      return Vector3ParamC::create(parent, name, Vector3C(0, 0, 0), id, s, true, Vector3C(0, 0, 0), Vector3C(0, 0, 0),
                                   0.1f);
    case ParamC::TYPE_COLOR:
      return ColorParamC::create(parent, name, ColorC(0, 0, 0, 1), id, s, true);
    case ParamC::TYPE_TEXT:
      return TextParamC::create(parent, name, name, id, s);
    case ParamC::TYPE_FILE:
      return FileParamC::create(parent, name, SuperClassIdC(NULL_SUPERCLASS), NULL_CLASSID, id, s, false);
    default:
      return nullptr;
  }
}

void OxaParamGroupC::copy(const EditableC* source) {
  const auto* other = dynamic_cast<const OxaParamGroupC*>(source);
  if (other == nullptr) return;
  ParamGroupC::copy(source);
  // On an undo copy the old pointers are simply overwritten, since they are not its own to
  // release.
  if (get_original() == nullptr) release_params();
  // Slots start as null and keep the source's positions, so a parameter that cannot be made leaves
  // a gap instead of shifting the later ones.
  m_params.assign(other->m_params.size(), nullptr);
  for (std::size_t i = 0; i < other->m_params.size(); ++i) {
    const ParamC* from = other->m_params[i];
    if (from == nullptr) continue;
    ParamC* p = make_param(this, from->get_type(), from->get_name(), from->get_id(), from->get_style());
    if (p == nullptr) continue;
    p->copy(from);
    // Set after the copy so that the parent is this group whatever the copy did.
    p->set_parent(this);
    m_params[i] = p;
  }
}

void OxaParamGroupC::restore(EditableC* source) {
  auto* other = dynamic_cast<OxaParamGroupC*>(source);
  if (other == nullptr) return;
  ParamGroupC::restore(source);
  // Shares the pointers instead of cloning them, unlike copy.
  m_params = other->m_params;
}

int OxaParamGroupC::save(ChunkWriterC* writer) {
  writer->begin_chunk(CHUNK_GROUP, 1);
  ParamGroupC::save(writer);
  // The flags follow the base data inside the same chunk, and load reads them in that order.
  writer->write_u32(get_flags());
  writer->end_chunk();

  writer->begin_chunk(CHUNK_PARAMS, 1);
  // The count includes null slots, which are then skipped: three slots with one null give a count
  // of 3 but two chunks. Loading copes by stopping at the end of the chunks.
  writer->write_u32(static_cast<std::uint32_t>(m_params.size()));
  for (ParamC* p : m_params) {
    if (p == nullptr) continue;
    // The parameter's ID is stored only in the chunk number, as an offset from the base; load
    // subtracts the base to get it back.
    writer->begin_chunk(CHUNK_PARAM_BASE + static_cast<std::uint32_t>(p->get_id()), 1);
    writer->write_i32(p->get_type());
    writer->write_name(p->get_name());
    writer->write_u32(p->get_style());
    p->save(writer);
    writer->end_chunk();
  }
  writer->end_chunk();
  return 0;
}

// Loaded parameters are appended to those the group already holds; nothing is cleared first.
// Chunks of unknown number or version are closed unread.
int OxaParamGroupC::load(ChunkReaderC* reader) {
  int result = CHUNK_OK;
  int r;
  while ((r = reader->open_chunk()) == CHUNK_OK) {
    const std::uint32_t id = reader->get_chunk_id();
    const std::uint32_t version = reader->get_chunk_version();
    if (id == CHUNK_GROUP && version == 1) {
      result = ParamGroupC::load(reader);
      std::uint32_t flags = 0;
      // Read only when the base part succeeded, as otherwise the reader need not stand at the
      // flags.
      if (result == CHUNK_OK) result = reader->read_u32(flags);
      if (result == CHUNK_OK) set_flags(flags);
    } else if (id == CHUNK_PARAMS && version == 1) {
      std::uint32_t count = 0;
      result = reader->read_u32(count);
      // Every parameter is a chunk of its own: a count past the chunks present ends the loop.
      for (std::uint32_t i = 0; result == CHUNK_OK && i < count; ++i) {
        const int opened = reader->open_chunk();
        if (opened != CHUNK_OK) {
          result = opened == CHUNK_END ? CHUNK_OK : opened;
          break;
        }
        const auto param_id = static_cast<std::int32_t>(reader->get_chunk_id() - CHUNK_PARAM_BASE);
        std::int32_t type = 0;
        std::string name;
        std::uint32_t style = 0;
        // Type, name and style must be read in the order save wrote them, and before the value,
        // because they decide which object loads it.
        result = reader->read_i32(type);
        if (result == CHUNK_OK) result = reader->read_string(name);
        if (result == CHUNK_OK) result = reader->read_u32(style);
        if (result == CHUNK_OK) {
          // An unknown type yields null; its chunk is then closed and the next parameter is tried.
          if (ParamC* p = make_param(this, type, name.c_str(), param_id, style)) {
            result = p->load(reader);
            // Added even when its load failed, so that the group owns it and the destructor can
            // release it.
            add_param(p);
          }
        }
        const int closed = reader->close_chunk();
        // An earlier error is kept; a failed close counts only when everything before it went
        // well.
        if (result == CHUNK_OK && closed != CHUNK_OK && closed != CHUNK_END) result = closed;
      }
    }
    // Closed before the results are checked, so a failing chunk is not left open.
    const int closed = reader->close_chunk();
    if (result != CHUNK_OK && result != CHUNK_END) return result;
    if (closed != CHUNK_OK && closed != CHUNK_END) return closed;
  }
  return r;
}

int OxaParamGroupC::get_param_count() const {
  return static_cast<int>(m_params.size());
}

// The index is a position in the list, not the parameter's ID, and the slot may hold null after a
// copy.
ParamC* OxaParamGroupC::get_param(int i) const {
  if (i < 0 || i >= static_cast<int>(m_params.size())) return nullptr;
  return m_params[static_cast<std::size_t>(i)];
}

int OxaParamGroupC::on_param_changed(std::int32_t, std::int32_t) {
  return 0;
}

void OxaParamGroupC::add_param(ParamC* param) {
  // Takes over the parameter; null is ignored and leaves no slot.
  if (param != nullptr) m_params.push_back(param);
}

void OxaParamGroupC::remove_param(int i) {
  if (i < 0 || i >= static_cast<int>(m_params.size())) return;
  // Only takes the pointer out, without releasing the parameter. Later ones move down: after
  // removing index 1 of three, the former index 2 is found at 1, with its ID unchanged.
  m_params.erase(m_params.begin() + i);
}
