/*
 * Links a parameter to a file, either through one set of stored fields or through file keys, and
 * maps document time to file time. Setters look for a key to edit at the given time and use the
 * stored fields when the parameter is not keyed; set_value writes the stored file in both cases.
 * Getters for offset, scale and duration go through key_in_force, while the file and its time come
 * from the controller when keys are evaluated. Saved files are indices, which the reader resolves
 * to pointers after loading.
 */
#include "core/params/file_param.h"

#include <cmath>

#include "core/document/file_handle.h"
#include "core/document/importable.h"
#include "core/params/anim_controller.h"
#include "core/params/file_key.h"
#include "core/params/float_to_int.h"

namespace {
constexpr std::uint32_t CHUNK_FILE = 0x8000;
constexpr std::uint32_t CHUNK_TIMING = 0x8001;
constexpr std::uint32_t CHUNK_CONTROLLER = 0x8002;
}  // namespace

FileParamC::FileParamC() {
  add_flags(FLAG_FILE);
  set_controller(AnimControllerC::create(AnimControllerC::KIND_FILE));
}

FileParamC::FileParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style, bool animatable)
    : ParamC(parent, name, id, style, animatable) {
  add_flags(FLAG_FILE);
  set_controller(AnimControllerC::create(AnimControllerC::KIND_FILE));
}

FileParamC* FileParamC::create(ParamGroupC* parent, const char* name, SuperClassIdC super_class_filter,
                               ClassIdC class_filter, std::int32_t id, std::int32_t style, bool animatable) {
  FileParamC* param = new FileParamC(parent, name, id, static_cast<std::uint32_t>(style), animatable);
  // The filters are set after construction, when the link is still null, so there is no file yet
  // that they would have to be checked against.
  param->m_super_class_filter = super_class_filter;
  param->m_class_filter = class_filter;
  return param;
}

FileParamC* FileParamC::create() {
  return new FileParamC();
}

EditableC* FileParamC::create_linked(EditableC* source) {
  return new FileParamC(source);
}

void FileParamC::copy(const EditableC* source) {
  const FileParamC* other = dynamic_cast<const FileParamC*>(source);
  if (other == nullptr || other == this) return;
  ParamC::copy(other);
  m_value = other->m_value;
  m_super_class_filter = other->m_super_class_filter;
  m_class_filter = other->m_class_filter;
  m_time_offset = other->m_time_offset;
  m_time_scale = other->m_time_scale;
}

void FileParamC::restore(EditableC* source) {
  // The qualified call stays with this class's copy even if a derived class overrides it.
  FileParamC::copy(source);
}

void FileParamC::set_increment(float /*increment*/) {}

bool FileParamC::get_min_max(float* /*min*/, float* /*max*/) const {
  return false;
}

// Both filters must match, and a null filter lets every class through. A handle without an
// importable is refused even when both filters are null, since there is no class to compare.
bool FileParamC::accepts(const FileHandleC* file) const {
  if (file == nullptr) return false;
  const ImportableC* importable = file->get_importable();
  if (importable == nullptr) return false;
  if (m_class_filter != NULL_CLASSID && m_class_filter != importable->get_class_id()) return false;
  if (m_super_class_filter != SuperClassIdC(NULL_SUPERCLASS) &&
      m_super_class_filter != importable->get_super_class_id()) {
    return false;
  }
  return true;
}

// Needs keys sorted by time. With keys at 0, 100 and 200, time 150 stops at the key at 200 and
// answers the one before it, at 100; time -5 answers the first key and time 200 or later the last.
// With no keys, or when not animated, the answer is null and callers use the stored fields.
FileKeyC* FileParamC::key_in_force(std::int32_t time) const {
  const AnimControllerC* controller = get_controller();
  if (!is_animated() || controller == nullptr || controller->get_key_count() == 0) return nullptr;
  const int n = controller->get_key_count();
  KeyC* key = nullptr;
  if (time <= controller->get_key(0)->get_time()) {
    key = controller->get_key(0);
  } else if (time >= controller->get_key(n - 1)->get_time()) {
    key = controller->get_key(n - 1);
  } else {
    for (int i = 1; i < n; ++i) {
      if (controller->get_key(i)->get_time() > time) {
        key = controller->get_key(i - 1);
        break;
      }
    }
  }
  return key != nullptr ? key->as_file_key() : nullptr;
}

FileKeyC* FileParamC::file_key_for_edit(std::int32_t time) {
  AnimControllerC* controller = get_controller();
  // key_for_edit may add a key, which changes the controller, so the controller is put under the
  // undo object first. What start_edit returned is set back afterwards, so that later changes do
  // not run under this edit's undo object.
  UndoC* controller_undo = controller->start_edit(get_undo());
  KeyC* key = key_for_edit(time);
  controller->set_undo(controller_undo);
  return key != nullptr ? key->as_file_key() : nullptr;
}

// False means not animated or without a controller; the offset and scale setters then write their
// stored field instead. The edit runs between start_edit and set_undo of the key, because the key
// must be under the undo object before its first field changes.
template <typename Edit>
bool FileParamC::edit_file_key(std::int32_t time, Edit&& edit) {
  if (!is_animated() || get_controller() == nullptr) return false;
  FileKeyC* key = file_key_for_edit(time);
  if (key != nullptr) {
    UndoC* key_undo = key->start_edit(get_undo());
    edit(key);
    key->set_undo(key_undo);
  }
  return true;
}

std::int32_t FileParamC::set_value(std::int32_t time, FileHandleC* file) {
  // A refused handle does not leave the old link in place: null is passed on and replaces it, in
  // the key as well as in the stored field.
  FileHandleC* accepted = accepts(file) ? file : nullptr;
  edit_file_key(time, [accepted](FileKeyC* key) { key->set_file(accepted); });
  m_value = accepted;
  return notify(time);
}

// Without evaluated keys the file time is (time + offset) * scale: time 100, offset 20 and scale 2
// give 240. The sum is taken in 64 bits, so two large 32-bit values cannot overflow before the
// result is saturated to int.
void FileParamC::get_value(std::int32_t time, FileHandleC** file, std::int32_t* file_time) const {
  if (evaluates_keys()) {
    get_controller()->get_file_value(file, file_time, time);
    return;
  }
  *file = m_value;
  *file_time = saturate_to_int(static_cast<float>(std::int64_t(time) + m_time_offset) * m_time_scale);
}

FileHandleC* FileParamC::get_file(std::int32_t time) const {
  FileHandleC* file = nullptr;
  std::int32_t file_time = 0;
  get_value(time, &file, &file_time);
  return file;
}

std::int32_t FileParamC::set_time_offset(std::int32_t time, std::int32_t offset) {
  if (!edit_file_key(time, [offset](FileKeyC* key) { key->set_time_offset(offset); })) m_time_offset = offset;
  return notify(time);
}

std::int32_t FileParamC::set_time_scale(std::int32_t time, float scale) {
  if (!edit_file_key(time, [scale](FileKeyC* key) { key->set_time_scale(scale); })) m_time_scale = scale;
  return notify(time);
}

std::int32_t FileParamC::get_time_offset(std::int32_t time) const {
  const FileKeyC* key = key_in_force(time);
  return key != nullptr ? key->get_time_offset() : m_time_offset;
}

float FileParamC::get_time_scale(std::int32_t time) const {
  const FileKeyC* key = key_in_force(time);
  return key != nullptr ? key->get_time_scale() : m_time_scale;
}

// File and scale are taken from the same source, both from the key or both from the stored fields.
// A key without a file therefore answers -1 and does not fall back to the stored file. A duration
// of 300 at scale 2 gives 150.
std::int32_t FileParamC::get_file_duration(std::int32_t time, TimeBaseC* time_base) const {
  const FileKeyC* key = key_in_force(time);
  const FileHandleC* file = key != nullptr ? key->get_file() : m_value;
  const float scale = key != nullptr ? key->get_time_scale() : m_time_scale;
  if (file == nullptr || file->get_importable() == nullptr) return -1;
  const float duration = static_cast<float>(file->get_importable()->get_duration(time_base)) / scale;
  // A scale of 0 (or one that is not a number) gives no usable length.
  if (!std::isfinite(duration)) return -1;
  return saturate_to_int(duration);
}

float FileParamC::get_file_start_time(std::int32_t time, TimeBaseC* time_base) const {
  const FileHandleC* file = get_file(time);
  if (file == nullptr || file->get_importable() == nullptr) return 0.0f;
  return file->get_importable()->get_start_time(time_base);
}

float FileParamC::get_file_end_time(std::int32_t time, TimeBaseC* time_base) const {
  const FileHandleC* file = get_file(time);
  if (file == nullptr || file->get_importable() == nullptr) return 0.0f;
  return file->get_importable()->get_end_time(time_base);
}

// With evaluated keys, the first key that names the file decides the time and ends the search: if
// keys at 10 and 50 both name it, there is a single notification, for time 10. A parameter that is
// not animated notifies for time 0.
std::int32_t FileParamC::on_file_changed(FileHandleC* file) {
  if (evaluates_keys()) {
    const AnimControllerC* controller = get_controller();
    for (int i = 0; i < controller->get_key_count(); ++i) {
      const FileKeyC* key = controller->get_key(i)->as_file_key();
      if (key != nullptr && key->get_file() == file) return notify(key->get_time());
    }
    return 0;
  }
  if (!is_animated() && file == m_value) return notify(0);
  return 0;
}

// Counts per key, not per file: a file named by three keys gets three references. While keys are
// evaluated the stored file is not counted.
void FileParamC::add_file_references() {
  if (evaluates_keys()) {
    const AnimControllerC* controller = get_controller();
    for (int i = 0; i < controller->get_key_count(); ++i) {
      const FileKeyC* key = controller->get_key(i)->as_file_key();
      if (key != nullptr && key->get_file() != nullptr) key->get_file()->inc_ref_count();
    }
    return;
  }
  if (m_value != nullptr) m_value->inc_ref_count();
}

int FileParamC::save(ChunkWriterC* writer) {
  int r = save_settings(writer, false);
  const AnimControllerC* controller = get_controller();
  // A controller without keys writes no chunk.
  if (r == CHUNK_WRITE_OK && controller != nullptr && controller->get_key_count() > 0) {
    r = writer->begin_chunk(CHUNK_CONTROLLER, 1);
    if (r == CHUNK_WRITE_OK) r = get_controller()->save(writer);
    if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  }
  // Filters, offset and scale are written only along with a file. The order of the fields in each
  // chunk must match the reads in load.
  if (r == CHUNK_WRITE_OK && m_value != nullptr) {
    r = writer->begin_chunk(CHUNK_FILE, 1);
    if (r == CHUNK_WRITE_OK) r = writer->write_u32(static_cast<std::uint32_t>(m_value->get_save_index()));
    if (r == CHUNK_WRITE_OK) r = writer->write_u32(m_super_class_filter.get_value());
    if (r == CHUNK_WRITE_OK) r = writer->write_u32(m_class_filter.m_word1);
    if (r == CHUNK_WRITE_OK) r = writer->write_u32(m_class_filter.m_word2);
    if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
    if (r == CHUNK_WRITE_OK) r = writer->begin_chunk(CHUNK_TIMING, 1);
    if (r == CHUNK_WRITE_OK) r = writer->write_i32(m_time_offset);
    if (r == CHUNK_WRITE_OK) r = writer->write_float(m_time_scale);
    if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  }
  return r;
}

// Chunks are picked by id, so their order in the document does not matter to this switch. An id it
// does not know is answered with success, which lets the remaining chunks load.
int FileParamC::load(ChunkReaderC* reader) {
  return load_chunks(reader, [&](std::uint32_t id) -> int {
    switch (id) {
      case 0x1000:
        return load_settings(reader, false);
      case CHUNK_FILE: {
        std::uint32_t index = 0;
        std::uint32_t super_class = 0;
        std::uint32_t word1 = 0;
        std::uint32_t word2 = 0;
        int r = reader->read_u32(index);
        if (r != CHUNK_OK) return r;
        // Only the address of the field is handed over here; m_value has no new file yet, so
        // accepts cannot be asked at this point.
        reader->add_file_patch(&m_value, static_cast<std::int32_t>(index));
        if (r == CHUNK_OK) r = reader->read_u32(super_class);
        if (r == CHUNK_OK) r = reader->read_u32(word1);
        if (r == CHUNK_OK) r = reader->read_u32(word2);
        if (r != CHUNK_OK) return r;
        // Assigned only after every read has succeeded, so a chunk that breaks off leaves the
        // earlier filters whole.
        m_super_class_filter = SuperClassIdC(super_class);
        m_class_filter = ClassIdC(word1, word2);
        return CHUNK_OK;
      }
      case CHUNK_TIMING: {
        int r = reader->read_i32(m_time_offset);
        if (r == CHUNK_OK) r = reader->read_float(m_time_scale);
        return r;
      }
      case CHUNK_CONTROLLER:
        return get_controller() != nullptr ? get_controller()->load(reader) : CHUNK_OK;
      default:
        return CHUNK_OK;
    }
  });
}
