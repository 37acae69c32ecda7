/*
 * Adapts the shared vector controller to two-float fields by supplying a key layout, a parameter
 * of the matching type and a typed read of it. Loading, building and updating stay in the base
 * class.
 */
#include "engine/animation/vector2_veld_controller.h"

#include "core/params/anim_controller.h"
#include "core/params/vector2_param.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"

const TypeRecord Vector2VeldController::TYPE("QsgVector2VeldController", &VeldController::TYPE);

// A TCB record ends after five shape floats: 16 + 20 = 36. Tangents take 12 bytes per component,
// so the Bezier ones run from 20 to 44 and from 44 to 68, the record size.
const VectorKeyLayout Vector2VeldController::LAYOUT = {
    AnimControllerC::KIND_VECTOR2, 2, {16, 16, 36, 68}, 8, 16, 16, 20, 44};

Vector2VeldController::Vector2VeldController() : VectorVeldController(LAYOUT) {}

int Vector2VeldController::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &Vector2VeldController::CreateFromStream, nullptr);
}

Object* Vector2VeldController::CreateFromStream(Stream& stream) {
  return stream.LoadNew<Vector2VeldController>();
}

ParamC* Vector2VeldController::CreateParameter(const char* name, const float* field) const {
  Vector2ParamC* parameter = Vector2ParamC::create(nullptr, name, Vector2C(0.0f, 0.0f), 0, 1, true,
                                                   Vector2C(0.0f, 0.0f), Vector2C(0.0f, 0.0f), 0.1f);
  // Without a field the parameter keeps its zero start value.
  if (parameter != nullptr && field != nullptr) parameter->set_value(0, Vector2C(field[0], field[1]));
  return parameter;
}

bool Vector2VeldController::ReadParameter(const ParamC* parameter, int ticks, float* value) const {
  const auto* typed = dynamic_cast<const Vector2ParamC*>(parameter);
  if (typed == nullptr) return false;
  // The caller's value seeds v, so value must be filled in before the call; on a type mismatch it
  // is left untouched.
  Vector2C v(value[0], value[1]);
  typed->get_value(ticks, v);
  value[0] = v.x;
  value[1] = v.y;
  return true;
}
