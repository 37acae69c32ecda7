/*
 * Adapts the shared vector controller to three-float fields: the base class does the work from the
 * layout here and calls back for creating and reading the typed parameter.
 */
#include "engine/animation/vector3_veld_controller.h"

#include "core/params/anim_controller.h"
#include "core/params/vector3_param.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"

const TypeRecord Vector3VeldController::TYPE("QsgVector3VeldController", &VeldController::TYPE);

// Five shape floats end a TCB record at 20 + 20 = 40. With three components a tangent block is 36
// bytes, so the Bezier blocks run from 24 to 60 and from 60 to 96.
const VectorKeyLayout Vector3VeldController::LAYOUT = {
    AnimControllerC::KIND_VECTOR3, 3, {20, 20, 40, 96}, 8, 20, 20, 24, 60};

Vector3VeldController::Vector3VeldController() : VectorVeldController(LAYOUT) {}

int Vector3VeldController::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &Vector3VeldController::CreateFromStream, nullptr);
}

Object* Vector3VeldController::CreateFromStream(Stream& stream) {
  return stream.LoadNew<Vector3VeldController>();
}

ParamC* Vector3VeldController::CreateParameter(const char* name, const float* field) const {
  const Vector3C zero(0.0f, 0.0f, 0.0f);
  Vector3ParamC* parameter = Vector3ParamC::create(nullptr, name, zero, 0, 1, true, zero, zero, 0.1f);
  // The base class looks the field up as three floats, so index 2 is within it.
  if (parameter != nullptr && field != nullptr) parameter->set_value(0, Vector3C(field[0], field[1], field[2]));
  return parameter;
}

bool Vector3VeldController::ReadParameter(const ParamC* parameter, int ticks, float* value) const {
  const auto* typed = dynamic_cast<const Vector3ParamC*>(parameter);
  if (typed == nullptr) return false;
  // Seeded from value, which the caller must therefore have initialised.
  Vector3C v(value[0], value[1], value[2]);
  typed->get_value(ticks, v);
  value[0] = v.x;
  value[1] = v.y;
  value[2] = v.z;
  return true;
}
