/*
 * Holds what the kinds of light share: colours, attenuation, intensity and switches, which are
 * reachable through numeric IDs, streamed in a fixed order and listed in a string tree. Derived
 * lights supply the placement and the software lighting. AimDirection stands apart from that
 * state: it builds a frame around the line from a light to its target and turns the line within
 * it. A change to the streamed fields has to be made in Load, Save and STREAM_SIZE together.
 */
#include "engine/foundation/light.h"

#include "engine/foundation/controller.h"
#include "engine/foundation/math_constants.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/render_state.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord Light::TYPE("QsgLight", &Object::TYPE);
const char* const Light::TYPE_NAMES[2] = {"FREE", "TARGET"};

// Each ID is tied to the address of a member, so changes made through it act on the light
// directly. The IDs must match those noted beside the fields.
Light::Light() {
  InsertUserData(1124, &ambient);
  InsertUserData(1125, &diffuse);
  InsertUserData(1126, &specular);
  InsertUserData(1127, &constant_attenuation);
  InsertUserData(1128, &linear_attenuation);
  InsertUserData(1129, &quadratic_attenuation);
  InsertUserData(1130, &intensity);
  InsertUserData(1131, &attenuate);
  InsertUserData(1132, &on);
  InsertUserData(1133, &specular_after_texture);
}

int Light::RegisterStreamFactory() {
  // No creator is given because Light has pure virtual methods and cannot be constructed itself.
  return ::RegisterStreamFactory(TYPE, nullptr, nullptr);
}

// The reads must keep the order of the writes in Save. target_position is not part of the stream.
void Light::Load(Stream& stream, StreamLink& link) {
  Object::Load(stream, link);
  stream.Read(ambient);
  stream.Read(diffuse);
  stream.Read(specular);
  stream.Read(constant_attenuation);
  stream.Read(linear_attenuation);
  stream.Read(quadratic_attenuation);
  stream.Read(intensity);
  stream.Read(attenuate);
  stream.Read(on);
  stream.Read(specular_after_texture);
  stream.Read(type);
  stream.Read(target_distance);
  // The stored number is checked against the two known types, with FREE as the fallback.
  type = render_state_detail::CheckedEnum(type, 2, FREE);
}

void Light::Save(Stream& stream) const {
  Object::Save(stream);
  stream.Write(ambient);
  stream.Write(diffuse);
  stream.Write(specular);
  stream.Write(constant_attenuation);
  stream.Write(linear_attenuation);
  stream.Write(quadratic_attenuation);
  stream.Write(intensity);
  stream.Write(attenuate);
  stream.Write(on);
  stream.Write(specular_after_texture);
  stream.Write(type);
  stream.Write(target_distance);
}

StringTree* Light::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatText("type =", TYPE_NAMES[type == TARGET ? 1 : 0]));
  tree->AddString(FormatVector3("target position =", target_position));
  tree->AddString(FormatFloat("target distance =", target_distance));
  tree->AddString(FormatColorRGB("ambient =", ambient));
  tree->AddString(FormatColorRGB("diffuse =", diffuse));
  tree->AddString(FormatColorRGB("specular =", specular));
  tree->AddString(FormatFloat("constant attenuation =", constant_attenuation));
  tree->AddString(FormatFloat("linear attenuation =", linear_attenuation));
  tree->AddString(FormatFloat("quadratic attenuation =", quadratic_attenuation));
  tree->AddString(FormatFloat("intensity =", intensity));
  tree->AddString(FormatBool("attenuate =", attenuate));
  tree->AddString(FormatBool("on =", on));
  tree->AddString(FormatBool("specular after texture =", specular_after_texture));
  if (StringTree* base = Object::BuildStringTree(true)) tree->AddChild(base);
  return tree;
}

int Light::GetMemorySize() const {
  return Object::GetMemorySize() + 72;
}

int Light::GetStreamSize() const {
  // STREAM_SIZE is 63: three colours take 36 bytes, the four floats from constant attenuation to
  // intensity 16, three flags 3, and type and target distance 8.
  return Object::GetStreamSize() + STREAM_SIZE;
}

void Light::Update(float time) {
  Controller::UpdateChain(GetFirstController(), time);
}

namespace light_detail {

Vector3 AimDirection(const Vector3& location, const Vector3& target, const Vector3& up_hint, int view_axis,
                     bool view_flip, float roll_degrees) {
  Vector3 d = target - location;
  Vector3 a = -d;
  Vector3 u = up_hint;
  // Only a and u are normalized. d keeps its length through the rotations, so the result is as
  // long as the distance to the target, not a unit vector.
  a.NormalizeAbove(1e-6f);
  u.NormalizeAbove(1e-6f);
  const Vector3 r = Vector3::NormalizedCross(u, a);
  // Crossing twice makes r and u2 perpendicular to a and to each other, so the hint need not be
  // square to the line of sight, but it must not run along it.
  const Vector3 u2 = Vector3::NormalizedCross(a, r);
  auto rot = [](const Vector3& axis, float degrees) { return Quaternion::FromAxisAngle(axis, degrees * DEG_TO_RAD); };
  Quaternion q = Quaternion::IDENTITY;
  float g = view_flip ? -roll_degrees : roll_degrees;
  // Axis 0 turns d onto the line of r, axis 1 onto that of u2, and the default keeps it on the
  // line of a. For d = (0, 0, -5) and up (0, 1, 0), the default with flip gives (0, 0, 5).
  switch (view_axis) {
    case 0:
      q = rot(u2, view_flip ? 90.0f : -90.0f);
      break;
    case 1:
      q = view_flip ? Quaternion::Multiply(rot(u2, 180.0f), rot(r, 90.0f)) : rot(r, 90.0f);
      break;
    default:  // 2, and values without a rule of their own
      q = view_flip ? rot(u2, 180.0f) : Quaternion::IDENTITY;
      break;
  }
  const Quaternion p = rot(a, g);
  d = Matrix3::MultiplyVector(Quaternion::ToRotationMatrix(q), d);
  // The roll comes second and turns about a. In the default case d still lies along a, so the roll
  // leaves it unchanged.
  d = Matrix3::MultiplyVector(Quaternion::ToRotationMatrix(p), d);
  return d;
}

}  // namespace light_detail
