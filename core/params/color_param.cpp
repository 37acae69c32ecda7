/*
 * Holds a colour as a stored value plus a colour controller that can carry keys. Setting clamps
 * once, then gives the same four numbers to the stored field and to the key writing inherited from
 * ParamC, and notifies last. Reading answers the stored colour unless keys are evaluated; then the
 * curve's result is clamped on the way out. Copying and restoring run the base class first, then
 * the colour, then the controller, and do nothing for a source of another type or the object
 * itself.
 */
#include "core/params/color_param.h"

#include "core/params/anim_controller.h"

namespace {
constexpr std::uint32_t CHUNK_VALUE = 0x6000;

float unit(float v) {
  // The negated test also catches NaN, which fails the comparison and so becomes 0 instead of
  // passing through.
  if (!(v >= 0.0f)) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

ColorC clamp_color(const ColorC& c) {
  return ColorC(unit(c.r), unit(c.g), unit(c.b), unit(c.a));
}
}  // namespace

ColorParamC::ColorParamC() {
  set_controller(AnimControllerC::create(AnimControllerC::KIND_COLOR));
}

ColorParamC::ColorParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style, bool animatable)
    : ParamC(parent, name, id, style, animatable) {
  set_controller(AnimControllerC::create(AnimControllerC::KIND_COLOR));
}

ColorParamC* ColorParamC::create(ParamGroupC* parent, const char* name, const ColorC& default_value, std::int32_t id,
                                 std::int32_t style, bool animatable) {
  ColorParamC* param = new ColorParamC(parent, name, id, static_cast<std::uint32_t>(style), animatable);
  param->m_value = default_value;
  return param;
}

ColorParamC* ColorParamC::create() {
  return new ColorParamC();
}

EditableC* ColorParamC::create_linked(EditableC* source) {
  return new ColorParamC(source);
}

void ColorParamC::copy(const EditableC* source) {
  const ColorParamC* other = dynamic_cast<const ColorParamC*>(source);
  if (other == nullptr || other == this) return;
  ParamC::copy(other);
  m_value = other->m_value;
  copy_controller(*other);
}

void ColorParamC::restore(EditableC* source) {
  const ColorParamC* other = dynamic_cast<const ColorParamC*>(source);
  if (other == nullptr || other == this) return;
  ParamC::restore(source);
  m_value = other->m_value;
  share_controller(*other);
}

void ColorParamC::set_increment(float /*increment*/) {}

bool ColorParamC::get_min_max(float* min, float* max) const {
  for (int i = 0; i < 4; ++i) {
    min[i] = 0.0f;
    max[i] = 1.0f;
  }
  return true;
}

std::int32_t ColorParamC::set_value(std::int32_t time, const ColorC& value) {
  m_value = clamp_color(value);
  const float values[AnimControllerC::MAX_VALUE_COUNT] = {m_value.r, m_value.g, m_value.b, m_value.a};
  write_key_values(time, values);
  return notify(time);
}

void ColorParamC::get_value(std::int32_t time, ColorC& value) const {
  if (!evaluates_keys()) {
    value = m_value;
    return;
  }
  ColorC v(0.0f, 0.0f, 0.0f, 0.0f);
  get_controller()->get_color(v, time);
  // A spline can swing past its keys: a component that reaches 1.2 between two keys is answered as
  // 1.
  value = clamp_color(v);
}

int ColorParamC::save(ChunkWriterC* writer) {
  return save_float_values(writer, CHUNK_VALUE, {m_value.r, m_value.g, m_value.b, m_value.a});
}

int ColorParamC::load(ChunkReaderC* reader) {
  // The addresses must stand in the order in which save lists the values. clamp_color is not
  // applied here.
  return load_float_values(reader, CHUNK_VALUE, {&m_value.r, &m_value.g, &m_value.b, &m_value.a});
}
