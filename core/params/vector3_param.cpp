/*
 * Implements a 3D vector parameter whose value comes either from the stored constant or from a
 * controller's keys. Writes pass through clamp, land in m_value, go to the controller as a key and
 * end in a notification; reads evaluate the keys when there are any in use and clamp again. Bounds
 * and flag have to be set before a value is clamped, because clamp reads both.
 */
#include "core/params/vector3_param.h"

#include "core/params/anim_controller.h"

namespace {
constexpr std::uint32_t CHUNK_VALUE = 0x5000;
}

Vector3ParamC::Vector3ParamC() {
  set_controller(AnimControllerC::create(AnimControllerC::KIND_VECTOR3));
}

Vector3ParamC::Vector3ParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style,
                             bool animatable)
    : ParamC(parent, name, id, style, animatable) {
  set_controller(AnimControllerC::create(AnimControllerC::KIND_VECTOR3));
}

Vector3ParamC* Vector3ParamC::create(ParamGroupC* parent, const char* name, const Vector3C& default_value,
                                     std::int32_t id, std::int32_t style, bool animatable, const Vector3C& min,
                                     const Vector3C& max, float increment) {
  Vector3ParamC* param = new Vector3ParamC(parent, name, id, static_cast<std::uint32_t>(style), animatable);
  // Bounds go in before the default value, since clamp below depends on them and on the flag set
  // here. The value is then stored directly, without writing a key or notifying.
  param->set_min_max(min, max);
  param->m_increment = increment;
  param->m_value = param->clamp(default_value);
  return param;
}

Vector3ParamC* Vector3ParamC::create() {
  return new Vector3ParamC();
}

EditableC* Vector3ParamC::create_linked(EditableC* source) {
  return new Vector3ParamC(source);
}

void Vector3ParamC::take_fields(const Vector3ParamC& other) {
  m_value = other.m_value;
  m_min = other.m_min;
  m_max = other.m_max;
  m_increment = other.m_increment;
}

void Vector3ParamC::copy(const EditableC* source) {
  const Vector3ParamC* other = dynamic_cast<const Vector3ParamC*>(source);
  if (other == nullptr || other == this) return;
  ParamC::copy(other);
  take_fields(*other);
  copy_controller(*other);
}

void Vector3ParamC::restore(EditableC* source) {
  const Vector3ParamC* other = dynamic_cast<const Vector3ParamC*>(source);
  if (other == nullptr || other == this) return;
  ParamC::restore(source);
  take_fields(*other);
  // The one difference from copy, which ends in copy_controller instead.
  share_controller(*other);
}

// Both arrays need room for three floats. They are filled even when the result is false, which
// says that the bounds are not enforced.
bool Vector3ParamC::get_min_max(float* min, float* max) const {
  min[0] = m_min.x;
  max[0] = m_max.x;
  min[1] = m_min.y;
  max[1] = m_max.y;
  min[2] = m_min.z;
  max[2] = m_max.z;
  return (get_flags() & FLAG_CLAMPED) != 0;
}

void Vector3ParamC::set_min_max(const Vector3C& min, const Vector3C& max) {
  m_min = min;
  m_max = max;
  // One differing component is enough: 0,0,0 to 1,0,0 turns clamping on and pins y and z to 0.
  set_clamped(min != max);
}

Vector3C Vector3ParamC::clamp(const Vector3C& v) const {
  if ((get_flags() & FLAG_CLAMPED) == 0) return v;
  Vector3C r = v;
  // Written as a negated comparison so that NaN, which fails every comparison, becomes the
  // minimum.
  if (!(r.x >= m_min.x)) r.x = m_min.x;
  if (r.x > m_max.x) r.x = m_max.x;
  if (!(r.y >= m_min.y)) r.y = m_min.y;
  if (r.y > m_max.y) r.y = m_max.y;
  if (!(r.z >= m_min.z)) r.z = m_min.z;
  if (r.z > m_max.z) r.z = m_max.z;
  return r;
}

std::int32_t Vector3ParamC::set_value(std::int32_t time, const Vector3C& value) {
  m_value = clamp(value);
  // The key gets the clamped components; the fourth slot has no component and stays 0.
  const float values[AnimControllerC::MAX_VALUE_COUNT] = {m_value.x, m_value.y, m_value.z, 0.0f};
  write_key_values(time, values);
  return notify(time);
}

void Vector3ParamC::get_value(std::int32_t time, Vector3C& value) const {
  if (!evaluates_keys()) {
    value = m_value;
    return;
  }
  Vector3C v = Vector3C(0.0f, 0.0f, 0.0f);
  get_controller()->get_vector3(v, time);
  // Evaluated keys are clamped here too, so the result respects the current bounds even if they
  // changed after a key was written.
  value = clamp(v);
}

int Vector3ParamC::save(ChunkWriterC* writer) {
  return save_float_values(
      writer, CHUNK_VALUE,
      {m_value.x, m_value.y, m_value.z, m_increment, m_min.x, m_min.y, m_min.z, m_max.x, m_max.y, m_max.z});
}

int Vector3ParamC::load(ChunkReaderC* reader) {
  // The order must match save: value, increment, minimum, maximum.
  return load_float_values(
      reader, CHUNK_VALUE,
      {&m_value.x, &m_value.y, &m_value.z, &m_increment, &m_min.x, &m_min.y, &m_min.z, &m_max.x, &m_max.y, &m_max.z});
}
