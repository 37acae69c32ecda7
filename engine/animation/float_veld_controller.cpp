/*
 * Animates a single float field, either from Bezier keys or through a host parameter.
 * BuildHostParameter makes that parameter from the keys and the field's current value; Update
 * later finds it by ID, evaluates it and writes the field. For UNIT_ANGLE the field is in radians
 * while keys and parameter work in degrees, so values are converted on the way in and out.
 */
#include "engine/animation/float_veld_controller.h"

#include "core/params/anim_controller.h"
#include "core/params/float_param.h"
#include "engine/foundation/math_constants.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord FloatVeldController::TYPE("QsgFloatVeldController", &VeldController::TYPE);

FloatVeldController::FloatVeldController() = default;

int FloatVeldController::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &FloatVeldController::CreateFromStream, nullptr);
}

Object* FloatVeldController::CreateFromStream(Stream& stream) {
  return stream.LoadNew<FloatVeldController>();
}

void FloatVeldController::Load(Stream& stream, StreamLink& link) {
  VeldController::Load(stream, link);
  // The unit style comes before the keys, matching Save; swapping the two would misread the
  // record.
  stream.Read(m_unit_style);
  LoadKeys(stream);
}

void FloatVeldController::Save(Stream& stream) const {
  VeldController::Save(stream);
  stream.Write(m_unit_style);
  SaveKeys(stream);
}

StringTree* FloatVeldController::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, GetTypeRecord()->GetName());
  tree->AddString(FormatInt("raw key count =", GetRawKeyCount()));
  tree->AddString(FormatInt("veld key count =", GetVeldKeyCount()));
  tree->AddChild(VeldController::BuildStringTree(true));
  return tree;
}

int FloatVeldController::GetStreamSize() const {
  // The 4 is the unit style, which Save writes between the base data and the keys.
  return VeldController::GetStreamSize() + 4 + GetKeysStreamSize();
}

// Changes the keys in place and does not record that it ran. A key of 1.5708 becomes 90, and a
// second call would make it about 5157. With no keys or another unit style there is nothing to do,
// and that counts as success.
bool FloatVeldController::ConvertKeysToDegrees() {
  VeldKeyList* keys = GetKeys();
  if (m_unit_style != UNIT_ANGLE || keys == nullptr) return true;
  // The size check keeps the tangent accesses inside each key. Smaller keys have just their value
  // converted.
  const bool bezier = GetKeyType() == KEY_BEZIER && keys->GetKeySize() >= KEY_OUT_VALUE + 4;
  for (int i = 0; i < keys->GetCount(); ++i) {
    keys->SetFloat(i, KEY_VALUE, keys->GetFloat(i, KEY_VALUE) * RAD_TO_DEG);
    if (bezier) {
      keys->SetFloat(i, KEY_IN_VALUE, keys->GetFloat(i, KEY_IN_VALUE) * RAD_TO_DEG);
      keys->SetFloat(i, KEY_OUT_VALUE, keys->GetFloat(i, KEY_OUT_VALUE) * RAD_TO_DEG);
    }
  }
  return true;
}

ParamC* FloatVeldController::BuildHostParameter() {
  AnimControllerC* controller = BuildKeyController(AnimControllerC::KIND_FLOAT);
  if (controller == nullptr) return nullptr;
  const char* name = GetName() != nullptr ? GetName() : "?";
  const int style = m_unit_style == UNIT_ANGLE || m_unit_style == UNIT_ANGLE_UNCONVERTED ? 65 : 1;
  FloatParamC* parameter = FloatParamC::create(nullptr, name, 0.0f, 0, style, true, 0.0f, 0.0f, 0.01f);
  if (parameter == nullptr) {
    // The controller has not been attached to a parameter yet, so it must be released here.
    controller->release();
    return nullptr;
  }
  const Object* object = GetObject();
  if (object != nullptr) {
    if (const auto* field =
            static_cast<const float*>(object->GetUserDataOfKind(GetParamId(), UserDataKind::FLOAT, sizeof(float)))) {
      // A field of 3.14159 radians seeds the parameter with 180. Other unit styles,
      // UNIT_ANGLE_UNCONVERTED included, pass the number through as it is.
      const float value = m_unit_style == UNIT_ANGLE ? *field * RAD_TO_DEG : *field;
      parameter->set_value(0, &value);
    }
  }
  AttachKeyController(parameter, controller);
  return parameter;
}

// Without a host link, parameter, object or field, nothing is written. The return value is false
// in every case, including after a write.
bool FloatVeldController::Update(float time) {
  if (!GetHostLink()) return false;
  auto* parameter = dynamic_cast<FloatParamC*>(FindHostParameter(GetId(), GetParamId()));
  if (parameter == nullptr) return false;
  const int ticks = SecondsToTicks(time);
  Object* object = GetObject();
  if (object == nullptr) return false;
  auto* field = static_cast<float*>(object->GetUserDataOfKind(GetParamId(), UserDataKind::FLOAT, sizeof(float)));
  if (field == nullptr) return false;
  float value = 0.0f;
  // Bezier keys are tried first, into a local value, so a failed evaluation falls back to the
  // parameter. Only the Bezier path applies the out-of-range rule to the ticks here; get_value is
  // given them unchanged.
  if (GetKeyType() == KEY_BEZIER &&
      EvaluateBezierKeys(parameter->get_controller(), ApplyOutOfRange(ticks), GetKeys(), &value)) {
    *field = value;
  } else {
    parameter->get_value(ticks, field);
  }
  // Comes after both branches, as either one leaves degrees for this style: 90 is stored as about
  // 1.5708.
  if (m_unit_style == UNIT_ANGLE) *field = *field * PI / 180.0f;
  return false;
}
