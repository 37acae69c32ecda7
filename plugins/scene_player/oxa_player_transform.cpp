/*
 * Builds the parameter group that places and times the player effect. A new group creates its
 * parameters here with neutral defaults (no offset, scale 1, no time shift, time scale 1); a
 * linked one leaves its set-up to the base class.
 */
#include "plugins/scene_player/oxa_player_transform.h"

#include "core/params/float_param.h"
#include "core/params/vector2_param.h"
#include "core/values/vector2.h"

OxaPlayerTransformC::OxaPlayerTransformC(EffectC* owner) : OxaFixedGroupC(owner, "Transform") {
  const Vector2C zero(0.0f, 0.0f);
  add_param(Vector2ParamC::create(this, "Position", zero, POSITION, 0x81, true, zero, zero, 0.1f), 0x2000);
  add_param(Vector2ParamC::create(this, "Scale", Vector2C(1.0f, 1.0f), SCALE, 0x21, true, zero, zero, 0.01f), 0x3000);
  add_param(FloatParamC::create(this, "Time Shift", 0.0f, TIME_SHIFT, 1, true, 0.0f, 0.0f, 0.01f), 0x4000);
  add_param(FloatParamC::create(this, "Time Scale", 1.0f, TIME_SCALE, 1, true, 0.0f, 0.0f, 0.01f), 0x5000);
}

OxaPlayerTransformC* OxaPlayerTransformC::create() {
  // The cast picks the EffectC constructor; a bare nullptr would fit both pointer overloads and
  // not compile.
  return new OxaPlayerTransformC(static_cast<EffectC*>(nullptr));
}

EditableC* OxaPlayerTransformC::create_linked(EditableC* source) {
  return new OxaPlayerTransformC(source);
}
