/*
 * Implements an effect whose parameters are real and whose drawing is only a log line. A normally
 * built effect creates and owns its parameter group, while one linked to a source starts without a
 * group and gets the source's pointer through restore. Saving and loading pass the base data and
 * the group through separate chunks, and the typed accessors look parameters up by the IDs given
 * in the constructor. Accessors, and the file and position calls that rest on them, therefore need
 * a group to be present.
 */
#include "tests/support/recording_effect.h"

#include "core/document/chunk_io.h"
#include "core/params/color_param.h"
#include "core/params/file_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/param_list_group.h"
#include "core/params/text_param.h"
#include "core/params/vector2_param.h"
#include "core/params/vector3_param.h"

const ClassIdC RECORDING_EFFECT_CLASS(0x7E57EFFE, 1);

namespace {
// These IDs are part of the saved form: save writes them and load selects by them, so changing one
// makes load ignore data saved before.
constexpr std::uint32_t CHUNK_BASE = 0x1000;
constexpr std::uint32_t CHUNK_GROUP = 0x2000;
}  // namespace

// The IDs 0 to 6 passed here are the numbers the accessors below look up, and they also follow the
// order of adding. A parameter that is moved or renumbered needs its accessor changed too.
RecordingEffectC::RecordingEffectC(CallLogPtr log, ClassIdC class_id) : m_log(std::move(log)), m_class_id(class_id) {
  m_group = ParamListGroupC::create(this, "Params", 0);
  IntParamC* count = IntParamC::create(m_group, "Count", 1, 0, ParamC::STYLE_LABELS, true, 0, 10, 1);
  count->add_label(0, "Off");
  count->add_label(1, "On");
  m_group->add_param(count);
  m_group->add_param(FloatParamC::create(m_group, "Amount", 0.5f, 1, ParamC::STYLE_NUMBER, true, 0.0f, 0.0f, 0.01f));
  m_group->add_param(Vector2ParamC::create(m_group, "Position", Vector2C(0, 0), 2, ParamC::STYLE_POSITION, true,
                                           Vector2C(0, 0), Vector2C(0, 0), 0.1f));
  m_group->add_param(Vector3ParamC::create(m_group, "Axis", Vector3C(0, 0, 1), 3, ParamC::STYLE_NUMBER, true,
                                           Vector3C(0, 0, 0), Vector3C(0, 0, 0), 0.01f));
  m_group->add_param(ColorParamC::create(m_group, "Tint", ColorC(1, 1, 1, 1), 4, ParamC::STYLE_COLOR, true));
  m_group->add_param(TextParamC::create(m_group, "Caption", "", 5, ParamC::STYLE_NUMBER));
  m_group->add_param(
      FileParamC::create(m_group, "Picture", NULL_SUPERCLASS, NULL_CLASSID, 6, ParamC::STYLE_FILE, true));
  m_transform.set_identity();
}

// Takes only the log and class ID from the source. m_group stays null, so get_param_group_count
// answers 0 until restore supplies the group.
RecordingEffectC::RecordingEffectC(EditableC* source) : EffectC(source) {
  const RecordingEffectC* other = dynamic_cast<const RecordingEffectC*>(source);
  if (other != nullptr) {
    m_log = other->m_log;
    m_class_id = other->m_class_id;
  }
}

RecordingEffectC::~RecordingEffectC() {
  // An effect that has an original only borrows its group, and releasing it here would take it
  // from the owner.
  if (get_original() == nullptr) release_object(m_group);
}

ReleasableObjectC* RecordingEffectC::create() {
  return new RecordingEffectC(m_log, m_class_id);
}

EditableC* RecordingEffectC::create_linked(EditableC* source) {
  return new RecordingEffectC(source);
}

// Copies parameter values into this effect's own group, so both effects stay independent
// afterwards. If either side has no group, the rest is still copied. A source of another type, or
// this effect itself, changes nothing.
void RecordingEffectC::copy(const EditableC* source) {
  const RecordingEffectC* other = dynamic_cast<const RecordingEffectC*>(source);
  if (other == nullptr || other == this) return;
  EffectC::copy(other);
  m_log = other->m_log;
  m_class_id = other->m_class_id;
  if (m_group != nullptr && other->m_group != nullptr) m_group->copy(other->m_group);
}

void RecordingEffectC::restore(EditableC* source) {
  RecordingEffectC* other = dynamic_cast<RecordingEffectC*>(source);
  if (other == nullptr || other == this) return;
  EffectC::restore(other);
  m_log = other->m_log;
  m_class_id = other->m_class_id;
  // Shares the pointer instead of copying values, unlike copy: a parameter changed through one
  // effect is then seen through the other, and the group is usable only while its owner keeps it.
  m_group = other->m_group;
}

// Each step runs only if the one before succeeded, so the first error code is the one returned and
// nothing more is written after it. Without a group the second chunk is left out.
int RecordingEffectC::save(ChunkWriterC* writer) {
  int r = writer->begin_chunk(CHUNK_BASE, 1);
  if (r == CHUNK_WRITE_OK) r = EffectC::save(writer);
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  if (r == CHUNK_WRITE_OK && m_group != nullptr) {
    r = writer->begin_chunk(CHUNK_GROUP, 1);
    if (r == CHUNK_WRITE_OK) r = m_group->save(writer);
    if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  }
  return r;
}

int RecordingEffectC::load(ChunkReaderC* reader) {
  const int r = chunk_io::walk_chunks(reader, [&](std::uint32_t id, std::uint32_t version) -> int {
    // A chunk of another version is passed over without an error. A 0x2000 chunk of version 2, for
    // example, leaves the parameters as they were.
    if (version != 1) return CHUNK_OK;
    if (id == CHUNK_BASE) return EffectC::load(reader);
    if (id == CHUNK_GROUP && m_group != nullptr) return m_group->load(reader);
    return CHUNK_OK;
  });
  // Reaching the end of the chunks is the normal way to finish, so it is reported as success;
  // other results go to the caller unchanged.
  return r == CHUNK_END ? CHUNK_OK : r;
}

ParamGroupC* RecordingEffectC::get_param_group(int i) {
  return i == 0 ? m_group : nullptr;
}

// This and the following accessors need a non-null group. The cast answers null if the parameter
// found under the number is of another kind, so a mismatch with the constructor shows up as null.
IntParamC* RecordingEffectC::int_param() const {
  return dynamic_cast<IntParamC*>(m_group->find_param(0));
}
FloatParamC* RecordingEffectC::float_param() const {
  return dynamic_cast<FloatParamC*>(m_group->find_param(1));
}
Vector2ParamC* RecordingEffectC::vector2_param() const {
  return dynamic_cast<Vector2ParamC*>(m_group->find_param(2));
}
Vector3ParamC* RecordingEffectC::vector3_param() const {
  return dynamic_cast<Vector3ParamC*>(m_group->find_param(3));
}
ColorParamC* RecordingEffectC::color_param() const {
  return dynamic_cast<ColorParamC*>(m_group->find_param(4));
}
TextParamC* RecordingEffectC::text_param() const {
  return dynamic_cast<TextParamC*>(m_group->find_param(5));
}
FileParamC* RecordingEffectC::file_param() const {
  return dynamic_cast<FileParamC*>(m_group->find_param(6));
}

// An effect named "Glow" logs "Glow render 40" and one without a name "render 40". Without a log
// nothing is written.
void RecordingEffectC::log_line(const std::string& line) {
  if (m_log == nullptr) return;
  const std::string name = get_name();
  m_log->add(name.empty() ? line : name + " " + line);
}

void RecordingEffectC::accept_file(std::int32_t time, FileHandleC* file) {
  file_param()->set_value(time, file);
}

// Only the position has a standard parameter here; other kinds get null.
ParamC* RecordingEffectC::get_standard_param(int kind) {
  return kind == STANDARD_POSITION ? vector2_param() : nullptr;
}

int RecordingEffectC::on_param_changed(std::int32_t group_id, std::int32_t param_id, std::int32_t time) {
  log_line("changed " + std::to_string(group_id) + " " + std::to_string(param_id) + " " + std::to_string(time));
  return 0;
}

// No point ever hits, so picking by mouse cannot select this effect.
bool RecordingEffectC::hit_test(const Vector2C& /*point*/) {
  return false;
}

void RecordingEffectC::initialize(int reason, DeviceListC* /*devices*/, TimeBaseC* /*time_base*/) {
  log_line("initialize " + std::to_string(reason));
}

void RecordingEffectC::render(std::int32_t time, DeviceListC* /*devices*/, TimeBaseC* /*time_base*/) {
  log_line("render " + std::to_string(time));
}

BBox2C RecordingEffectC::get_bbox() {
  return BBox2C();
}
