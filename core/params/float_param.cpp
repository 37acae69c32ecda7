/*
 * Holds a single float with an optional range and a float controller for its keys. Every value set
 * is clamped before it reaches the stored field and the key, and a curve result is clamped again
 * when read. Whether clamping happens at all hangs on a flag that set_min_max derives from the
 * bounds, so the range has to be set before a value is clamped.
 */
#include "core/params/float_param.h"

#include "core/params/anim_controller.h"

namespace {
constexpr std::uint32_t CHUNK_VALUE = 0x3000;
}

FloatParamC::FloatParamC() {
  set_controller(AnimControllerC::create(AnimControllerC::KIND_FLOAT));
}

FloatParamC::FloatParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style, bool animatable)
    : ParamC(parent, name, id, style, animatable) {
  set_controller(AnimControllerC::create(AnimControllerC::KIND_FLOAT));
}

FloatParamC* FloatParamC::create(ParamGroupC* parent, const char* name, float default_value, std::int32_t id,
                                 std::int32_t style, bool animatable, float min, float max, float increment) {
  FloatParamC* param = new FloatParamC(parent, name, id, static_cast<std::uint32_t>(style), animatable);
  // Range and flag come first because clamp reads them: with 0 to 1, a default of 5 is stored as
  // 1.
  param->set_min_max(min, max);
  param->m_increment = increment;
  param->m_value = param->clamp(default_value);
  return param;
}

FloatParamC* FloatParamC::create() {
  return new FloatParamC();
}

EditableC* FloatParamC::create_linked(EditableC* source) {
  return new FloatParamC(source);
}

void FloatParamC::take_fields(const FloatParamC& other) {
  m_value = other.m_value;
  m_min = other.m_min;
  m_max = other.m_max;
  m_increment = other.m_increment;
}

void FloatParamC::copy(const EditableC* source) {
  const FloatParamC* other = dynamic_cast<const FloatParamC*>(source);
  if (other == nullptr || other == this) return;
  ParamC::copy(other);
  take_fields(*other);
  copy_controller(*other);
}

void FloatParamC::restore(EditableC* source) {
  const FloatParamC* other = dynamic_cast<const FloatParamC*>(source);
  if (other == nullptr || other == this) return;
  ParamC::restore(source);
  take_fields(*other);
  share_controller(*other);
}

bool FloatParamC::get_min_max(float* min, float* max) const {
  min[0] = m_min;
  max[0] = m_max;
  return (get_flags() & FLAG_CLAMPED) != 0;
}

void FloatParamC::set_min_max(float min, float max) {
  m_min = min;
  m_max = max;
  // Equal bounds, such as 0 and 0, mean no limit and not a range of one value.
  set_clamped(min != max);
}

// With clamping on, NaN becomes the minimum through the negated test; with it off, NaN passes
// unchanged. The maximum is applied last and wins if the bounds are reversed: 5 with min 10 and
// max 0 first becomes 10, then 0.
float FloatParamC::clamp(float v) const {
  if ((get_flags() & FLAG_CLAMPED) == 0) return v;
  if (!(v >= m_min)) v = m_min;
  if (v > m_max) v = m_max;
  return v;
}

std::int32_t FloatParamC::set_value(std::int32_t time, const float* value) {
  m_value = clamp(*value);
  // A float uses slot 0; the other slots are zeroed so that the whole buffer is defined.
  const float values[AnimControllerC::MAX_VALUE_COUNT] = {m_value, 0.0f, 0.0f, 0.0f};
  write_key_values(time, values);
  return notify(time);
}

void FloatParamC::get_value(std::int32_t time, float* value) const {
  if (!evaluates_keys()) {
    *value = m_value;
    return;
  }
  float v = 0.0f;
  get_controller()->get_float(v, time);
  *value = clamp(v);
}

int FloatParamC::save(ChunkWriterC* writer) {
  // The increment stands between the value and the bounds; load must list its addresses in the
  // same order.
  return save_float_values(writer, CHUNK_VALUE, {m_value, m_increment, m_min, m_max});
}

int FloatParamC::load(ChunkReaderC* reader) {
  return load_float_values(reader, CHUNK_VALUE, {&m_value, &m_increment, &m_min, &m_max});
}
