/*
 * Adapts the vector key controller to colours by giving it a key layout and overriding how a
 * parameter is made, read and stored. A new ColorParamC starts from the field's three floats, a
 * read fills four floats including alpha, and a store writes three back.
 */
#include "engine/animation/color_rgb_veld_controller.h"

#include <algorithm>

#include "core/params/anim_controller.h"
#include "core/params/color_param.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"

const TypeRecord ColorRGBVeldController::TYPE("QsgColorRGBVeldController", &VeldController::TYPE);

const VectorKeyLayout ColorRGBVeldController::LAYOUT = {
    AnimControllerC::KIND_COLOR, 3, {20, 20, 40, 120}, 4, 20, 20, 24, 72};

ColorRGBVeldController::ColorRGBVeldController() : VectorVeldController(LAYOUT) {}

int ColorRGBVeldController::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &ColorRGBVeldController::CreateFromStream, nullptr);
}

Object* ColorRGBVeldController::CreateFromStream(Stream& stream) {
  return stream.LoadNew<ColorRGBVeldController>();
}

// The field holds no alpha, so 1 is filled in. With a null field the parameter keeps its opaque
// black default.
ParamC* ColorRGBVeldController::CreateParameter(const char* name, const float* field) const {
  ColorParamC* parameter = ColorParamC::create(nullptr, name, ColorC(0.0f, 0.0f, 0.0f, 1.0f), 0, 16, true);
  if (parameter != nullptr && field != nullptr) parameter->set_value(0, ColorC(field[0], field[1], field[2], 1.0f));
  return parameter;
}

// The array must hold four floats, which also serve as the starting colour passed to get_value. A
// null parameter or one of another type returns false and leaves them unchanged.
bool ColorRGBVeldController::ReadParameter(const ParamC* parameter, int ticks, float* value) const {
  const auto* typed = dynamic_cast<const ColorParamC*>(parameter);
  if (typed == nullptr) return false;
  ColorC v(value[0], value[1], value[2], value[3]);
  typed->get_value(ticks, v);
  value[0] = v.r;
  value[1] = v.g;
  value[2] = v.b;
  value[3] = v.a;
  return true;
}

// Alpha is dropped. A component of 1.2 is stored as 1, and -0.1 as 0; the argument order of
// std::max also turns a NaN into 0.
void ColorRGBVeldController::StoreValue(const float* value, float* field) const {
  for (int c = 0; c < 3; ++c) field[c] = std::min(1.0f, std::max(0.0f, value[c]));
}
