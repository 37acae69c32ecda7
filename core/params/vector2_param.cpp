/*
 * Holds a pair of floats with an optional range, which its controller can animate. A new value is
 * clamped, stored, written to the key at the given time, and then reported to the parent group.
 * Reading takes the stored pair unless the parameter is animated and has keys, in which case the
 * controller works out the value for that time. The plain constructors create a controller,
 * whereas an undo copy starts without one and gets its source's through restore.
 */
#include "core/params/vector2_param.h"

#include "core/params/anim_controller.h"

namespace {
constexpr std::uint32_t CHUNK_VALUE = 0x4000;
}

Vector2ParamC::Vector2ParamC() {
  set_controller(AnimControllerC::create(AnimControllerC::KIND_VECTOR2));
}

Vector2ParamC::Vector2ParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style,
                             bool animatable)
    : ParamC(parent, name, id, style, animatable) {
  set_controller(AnimControllerC::create(AnimControllerC::KIND_VECTOR2));
}

Vector2ParamC* Vector2ParamC::create(ParamGroupC* parent, const char* name, const Vector2C& default_value,
                                     std::int32_t id, std::int32_t style, bool animatable, const Vector2C& min,
                                     const Vector2C& max, float increment) {
  Vector2ParamC* param = new Vector2ParamC(parent, name, id, static_cast<std::uint32_t>(style), animatable);
  // The range must be set before the default is clamped, because clamp does nothing until the flag
  // is set. With a range of (0, 0) to (1, 1), a default of (2, 0.5) becomes (1, 0.5).
  param->set_min_max(min, max);
  param->m_increment = increment;
  param->m_value = param->clamp(default_value);
  return param;
}

Vector2ParamC* Vector2ParamC::create() {
  return new Vector2ParamC();
}

EditableC* Vector2ParamC::create_linked(EditableC* source) {
  return new Vector2ParamC(source);
}

// Copies the range without set_min_max, as the clamp flag arrives with the flag word that the base
// copy takes.
void Vector2ParamC::take_fields(const Vector2ParamC& other) {
  m_value = other.m_value;
  m_min = other.m_min;
  m_max = other.m_max;
  m_increment = other.m_increment;
}

void Vector2ParamC::copy(const EditableC* source) {
  const Vector2ParamC* other = dynamic_cast<const Vector2ParamC*>(source);
  if (other == nullptr || other == this) return;
  ParamC::copy(other);
  take_fields(*other);
  copy_controller(*other);
}

void Vector2ParamC::restore(EditableC* source) {
  const Vector2ParamC* other = dynamic_cast<const Vector2ParamC*>(source);
  if (other == nullptr || other == this) return;
  ParamC::restore(source);
  take_fields(*other);
  share_controller(*other);
}

bool Vector2ParamC::get_min_max(float* min, float* max) const {
  // Both arrays need room for two floats, x first.
  min[0] = m_min.x;
  max[0] = m_max.x;
  min[1] = m_min.y;
  max[1] = m_max.y;
  return (get_flags() & FLAG_CLAMPED) != 0;
}

void Vector2ParamC::set_min_max(const Vector2C& min, const Vector2C& max) {
  m_min = min;
  m_max = max;
  set_clamped(min != max);
}

Vector2C Vector2ParamC::clamp(const Vector2C& v) const {
  if ((get_flags() & FLAG_CLAMPED) == 0) return v;
  Vector2C r = v;
  // The negated test is also true for NaN, which therefore becomes the minimum; a plain less-than
  // would let it through.
  if (!(r.x >= m_min.x)) r.x = m_min.x;
  if (r.x > m_max.x) r.x = m_max.x;
  if (!(r.y >= m_min.y)) r.y = m_min.y;
  if (r.y > m_max.y) r.y = m_max.y;
  return r;
}

std::int32_t Vector2ParamC::set_value(std::int32_t time, const Vector2C& value) {
  m_value = clamp(value);
  // write_key_values expects four floats, so the two unused places are zero.
  const float values[AnimControllerC::MAX_VALUE_COUNT] = {m_value.x, m_value.y, 0.0f, 0.0f};
  write_key_values(time, values);
  return notify(time);
}

void Vector2ParamC::get_value(std::int32_t time, Vector2C& value) const {
  if (!evaluates_keys()) {
    value = m_value;
    return;
  }
  Vector2C v = Vector2C(0.0f, 0.0f);
  get_controller()->get_vector2(v, time);
  // A spline can overshoot between keys that are themselves in range: with a maximum of 1, an
  // evaluated 1.1 is returned as 1.
  value = clamp(v);
}

int Vector2ParamC::save(ChunkWriterC* writer) {
  // The seven floats carry no labels, so load must name the fields in this same order, with the
  // increment between the value and the range.
  return save_float_values(writer, CHUNK_VALUE,
                           {m_value.x, m_value.y, m_increment, m_min.x, m_min.y, m_max.x, m_max.y});
}

int Vector2ParamC::load(ChunkReaderC* reader) {
  return load_float_values(reader, CHUNK_VALUE,
                           {&m_value.x, &m_value.y, &m_increment, &m_min.x, &m_min.y, &m_max.x, &m_max.y});
}
