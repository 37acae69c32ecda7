/*
 * Adds a cone, a direction and aiming settings to PointLight, and streams and prints them. The
 * direction comes either from the light's own world matrix or, for the TARGET type, from the line
 * to a target whose position UpdateTarget records. Both update methods store their position before
 * they deal with the direction.
 */
#include "engine/foundation/spot_light.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord SpotLight::TYPE("QsgSpotLight", &PointLight::TYPE);

SpotLight::SpotLight() {
  InsertUserData(1775, &angle);
  InsertUserData(1776, &exponent);
  InsertUserData(1774, &roll);
}

int SpotLight::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &SpotLight::CreateFromStream, nullptr);
}

Object* SpotLight::CreateFromStream(Stream& stream) {
  return stream.LoadNew<SpotLight>();
}

void SpotLight::Load(Stream& stream, StreamLink& link) {
  PointLight::Load(stream, link);
  stream.Read(direction);
  stream.Read(angle);
  stream.Read(exponent);
  stream.Read(view_axis);
  stream.Read(view_flip);
  stream.Read(inherit_up);
  // A stream may hold any byte here; a 7, for example, becomes 2, so the axis stays within 0 to 2.
  if (view_axis > 2) view_axis = 2;
}

void SpotLight::Save(Stream& stream) const {
  PointLight::Save(stream);
  stream.Write(direction);
  stream.Write(angle);
  stream.Write(exponent);
  stream.Write(view_axis);
  stream.Write(view_flip);
  stream.Write(inherit_up);
}

StringTree* SpotLight::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatVector3("direction =", direction));
  tree->AddString(FormatFloat("angle =", angle));
  tree->AddString(FormatFloat("exponent =", exponent));
  tree->AddString(FormatUChar("view axis =", view_axis));
  tree->AddString(FormatBool("view flip =", view_flip));
  tree->AddString(FormatBool("inherit target's up vector =", inherit_up));
  tree->AddString(FormatFloat("roll =", roll));
  tree->AddChild(PointLight::BuildStringTree(true));
  return tree;
}

int SpotLight::GetMemorySize() const {
  return PointLight::GetMemorySize() + 32;
}

int SpotLight::GetStreamSize() const {
  // The sum starts from Object's size, not PointLight's, so STREAM_SIZE has to cover the inherited
  // light fields too.
  return Object::GetStreamSize() + STREAM_SIZE;
}

void SpotLight::UpdateTarget(const Matrix4& target_world) {
  // The target's position is recorded for other types as well; only the aiming below is limited to
  // TARGET.
  target_position = light_detail::Translation(target_world);
  if (type != TARGET) return;
  const Vector3 up = inherit_up ? light_detail::Column(target_world, 2) : Vector3(0.0f, 0.0f, 1.0f);
  direction = light_detail::AimDirection(location, target_position, up, view_axis, view_flip, roll);
}

void SpotLight::UpdateWorldState(const Matrix4& world) {
  location = light_detail::Translation(world);
  if (type == TARGET) {
    UpdateDirection();
  } else {
    // The light looks down its negative third axis: an identity world matrix gives (0, 0, -1).
    direction = -light_detail::Column(world, 2);
  }
}
