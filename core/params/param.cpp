/*
 * Implements what parameter classes share: identity, flags, the link to the parent group and the
 * animation controller with its keys. Derived classes save through the save_*_values helpers,
 * which write a settings chunk and then a value chunk, and load by chunk id. When a value changes,
 * write_key_values() records it as a key if the parameter is animated, and notify() tells the
 * parent. Ownership of the controller depends on get_original(): a parameter that has an original
 * does not release it.
 */
#include "core/params/param.h"

#include <algorithm>
#include <type_traits>

#include "core/document/undo.h"
#include "core/params/anim_controller.h"
#include "core/params/param_group.h"
#include "core/params/spline_key.h"

namespace {
constexpr std::uint32_t CHUNK_SETTINGS = 0x1000;
}

// A null name becomes an empty one. No controller is set here; a derived constructor such as
// IntParamC's supplies it.
ParamC::ParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style, bool animatable)
    : m_id(id),
      m_style(style),
      m_flags(FLAG_DEFAULT | (animatable ? FLAG_ANIMATABLE : 0)),
      m_name(name != nullptr ? name : ""),
      m_parent(parent) {}

ParamC::~ParamC() {
  if (get_original() == nullptr) release_object(m_controller);
}

// Leaves the controller alone, because derived classes choose between copy_controller() for an
// independent copy and share_controller() for a restore.
void ParamC::copy(const EditableC* source) {
  const ParamC* other = dynamic_cast<const ParamC*>(source);
  if (other == nullptr || other == this) return;
  m_id = other->m_id;
  m_style = other->m_style;
  m_flags = other->m_flags;
  m_extent = other->m_extent;
  m_name = other->m_name;
  m_parent = other->m_parent;
}

void ParamC::restore(EditableC* source) {
  ParamC::copy(source);
}

void ParamC::share_controller(const ParamC& other) {
  // The old controller is released only by an owner, and only if it differs; otherwise the pointer
  // taken over on the next line would be the one just released.
  if (get_original() == nullptr && m_controller != other.m_controller) release_object(m_controller);
  m_controller = other.m_controller;
}

void ParamC::copy_controller(const ParamC& other) {
  if (other.m_controller == nullptr) return;
  // A parameter with an original may hold a controller it shares, and filling that in place would
  // change the other holder's keys, so it gets a duplicate. An owner keeps its controller object
  // and only has the contents replaced.
  if (m_controller == nullptr || get_original() != nullptr) {
    m_controller = static_cast<AnimControllerC*>(other.m_controller->duplicate());
  } else {
    m_controller->copy(other.m_controller);
  }
}

int ParamC::save(ChunkWriterC* writer) {
  const int r = writer->write_u32(m_flags);
  if (r != CHUNK_WRITE_OK) return r;
  return writer->write_i32(m_extent);
}

// Reads in the order save() writes. The flags are replaced before the extent is read, so they stay
// changed if that second read fails.
int ParamC::load(ChunkReaderC* reader) {
  std::uint32_t flags = 0;
  std::int32_t extent = 0;
  int r = reader->read_u32(flags);
  if (r != CHUNK_OK) return r;
  m_flags = flags;
  r = reader->read_i32(extent);
  if (r != CHUNK_OK) return r;
  set_extent(extent);
  return CHUNK_OK;
}

// The controller's data follows the base fields inside the same chunk, so load_settings() must be
// called with the same with_controller value to read it back.
int ParamC::save_settings(ChunkWriterC* writer, bool with_controller) {
  int r = writer->begin_chunk(CHUNK_SETTINGS, 1);
  if (r == CHUNK_WRITE_OK) r = ParamC::save(writer);
  if (r == CHUNK_WRITE_OK && with_controller && m_controller != nullptr) r = m_controller->save(writer);
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  return r;
}

int ParamC::load_settings(ChunkReaderC* reader, bool with_controller) {
  const int r = ParamC::load(reader);
  if (r != CHUNK_OK || !with_controller || m_controller == nullptr) return r;
  return m_controller->load(reader);
}

namespace {
template <typename T>
int write_values(ChunkWriterC* writer, std::initializer_list<T> fields) {
  int r = CHUNK_WRITE_OK;
  for (T v : fields) {
    if (r != CHUNK_WRITE_OK) break;
    if constexpr (std::is_same_v<T, float>) {
      r = writer->write_float(v);
    } else {
      r = writer->write_i32(v);
    }
  }
  return r;
}

// Writes straight into the fields and stops at the first failure: if the third of four reads
// fails, the first two fields already hold new values.
template <typename T>
int read_values(ChunkReaderC* reader, std::initializer_list<T*> fields) {
  int r = CHUNK_OK;
  for (T* v : fields) {
    if (r != CHUNK_OK) break;
    if constexpr (std::is_same_v<T, float>) {
      r = reader->read_float(*v);
    } else {
      r = reader->read_i32(*v);
    }
  }
  return r;
}
}  // namespace

int ParamC::save_float_values(ChunkWriterC* writer, std::uint32_t value_chunk, std::initializer_list<float> fields) {
  int r = save_settings(writer, true);
  if (r == CHUNK_WRITE_OK) r = writer->begin_chunk(value_chunk, 1);
  if (r == CHUNK_WRITE_OK) r = write_values(writer, fields);
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  return r;
}

int ParamC::save_int_values(ChunkWriterC* writer, std::uint32_t value_chunk,
                            std::initializer_list<std::int32_t> fields) {
  int r = save_settings(writer, true);
  if (r == CHUNK_WRITE_OK) r = writer->begin_chunk(value_chunk, 1);
  if (r == CHUNK_WRITE_OK) r = write_values(writer, fields);
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  return r;
}

int ParamC::read_floats(ChunkReaderC* reader, std::initializer_list<float*> fields) {
  return read_values(reader, fields);
}

int ParamC::read_ints(ChunkReaderC* reader, std::initializer_list<std::int32_t*> fields) {
  return read_values(reader, fields);
}

// Dispatching by id makes the order of the chunks irrelevant. The order of the fields does matter:
// it must match the list given to save_float_values().
int ParamC::load_float_values(ChunkReaderC* reader, std::uint32_t value_chunk, std::initializer_list<float*> fields) {
  return load_chunks(reader, [&](std::uint32_t id) -> int {
    if (id == CHUNK_SETTINGS) return load_settings(reader, true);
    if (id == value_chunk) return read_floats(reader, fields);
    return CHUNK_OK;
  });
}

void ParamC::set_clamped(bool clamped) {
  if (clamped) {
    add_flags(FLAG_CLAMPED);
  } else {
    del_flags(FLAG_CLAMPED);
  }
}

// When this is false, callers use the parameter's own stored value, so an animated parameter
// without keys still has one.
bool ParamC::evaluates_keys() const {
  return is_animated() && m_controller != nullptr && m_controller->get_key_count() > 0;
}

int ParamC::notify(std::int32_t time) {
  return m_parent != nullptr ? m_parent->on_param_changed(m_id, time) : 0;
}

// Needs a controller, which write_key_values() checks beforehand. Reusing the key found at that
// time avoids a second key there.
KeyC* ParamC::key_for_edit(std::int32_t time) {
  KeyC* key = m_controller->find_key(time);
  if (key == nullptr) key = m_controller->add_key(time);
  return key;
}

// Does nothing unless the parameter is animated and has a controller. The controller's edit starts
// before key_for_edit(), since that may add a key to its list, and the key's own edit starts
// before its values change. What each start_edit() returned is handed back through set_undo(),
// first for the key, then for the controller.
void ParamC::write_key_values(std::int32_t time, const float* values) {
  if (!is_animated() || m_controller == nullptr) return;
  UndoC* controller_undo = m_controller->start_edit(get_undo());
  KeyC* key = key_for_edit(time);
  UndoC* key_undo = key->start_edit(get_undo());
  // Only a spline key takes values; the controller holds no other class
  // unless it was replaced by one of another kind.
  SplineKeyC* spline = key->as_spline_key();
  if (spline != nullptr) {
    // Limits the copy to what both sides hold: of the four floats an integer parameter passes, a
    // key with one value takes only the first.
    const int count = std::min(spline->get_value_count(), AnimControllerC::MAX_VALUE_COUNT);
    std::copy_n(values, count, spline->values());
  }
  key->set_undo(key_undo);
  // Runs after the key has its time and values, and before the controller's undo pointer is put
  // back.
  m_controller->prepare();
  m_controller->set_undo(controller_undo);
}
