/*
 * Implements a light that has a direction but no falloff with distance, along with its streaming
 * and description. The direction comes from the target when the type is TARGET, and otherwise from
 * the world matrix. UpdateTarget stores the target's position, which UpdateWorldState uses again
 * when the light itself moves. The two Accumulate methods then add this light's share to the
 * vertex colours, working with the direction turned by the given rotation.
 */
#include "engine/foundation/directional_light.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord DirectionalLight::TYPE("QsgDirectionalLight", &Light::TYPE);

DirectionalLight::DirectionalLight() {
  InsertUserData(1724, &roll);
}

int DirectionalLight::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &DirectionalLight::CreateFromStream, nullptr);
}

Object* DirectionalLight::CreateFromStream(Stream& stream) {
  return stream.LoadNew<DirectionalLight>();
}

void DirectionalLight::Load(Stream& stream, StreamLink& link) {
  Light::Load(stream, link);
  stream.Read(direction);
  stream.Read(view_axis);
  stream.Read(view_flip);
  stream.Read(inherit_up);
  // A stored axis above 2 becomes 2; the field is unsigned, so there is no lower bound to test.
  if (view_axis > 2) view_axis = 2;
}

void DirectionalLight::Save(Stream& stream) const {
  Light::Save(stream);
  stream.Write(direction);
  stream.Write(view_axis);
  stream.Write(view_flip);
  stream.Write(inherit_up);
}

StringTree* DirectionalLight::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatVector3("location =", location));
  tree->AddString(FormatVector3("direction =", direction));
  tree->AddString(FormatUChar("view axis =", view_axis));
  tree->AddString(FormatBool("view flip =", view_flip));
  tree->AddString(FormatBool("inherit target's up vector =", inherit_up));
  tree->AddString(FormatFloat("roll =", roll));
  tree->AddChild(Light::BuildStringTree(true));
  return tree;
}

int DirectionalLight::GetMemorySize() const {
  return Light::GetMemorySize() + 44;
}

int DirectionalLight::GetStreamSize() const {
  // STREAM_SIZE already includes Light::STREAM_SIZE, so the sum starts from Object to avoid
  // counting the light's part twice.
  return Object::GetStreamSize() + STREAM_SIZE;
}

void DirectionalLight::UpdateTarget(const Matrix4& target_world) {
  // Stored for every type, since UpdateDirection and UpdateTargetDistance read it too.
  target_position = light_detail::Translation(target_world);
  if (type != TARGET) return;
  // The up vector is the target's own third column, or world z when it is not inherited.
  const Vector3 up = inherit_up ? light_detail::Column(target_world, 2) : Vector3(0.0f, 0.0f, 1.0f);
  direction = light_detail::AimDirection(location, target_position, up, view_axis, view_flip, roll);
}

void DirectionalLight::UpdateWorldState(const Matrix4& world) {
  location = light_detail::Translation(world);
  if (type == TARGET) {
    UpdateDirection();
  } else {
    // The light shines against the third column: an identity matrix gives (0, 0, -1).
    direction = -light_detail::Column(world, 2);
  }
}

void DirectionalLight::AccumulateDiffuse(const Matrix3& rotation, const Vector3&, float, const Vector3*,
                                         const Vector3* normals, int count, const uint8_t* mask,
                                         Vector3* colors) const {
  // Turning the one direction is cheaper than turning each normal. Translation, scale and vertices
  // are unnamed because the diffuse share does not depend on position.
  const Vector3 l = Vector3::MultiplyMatrix(direction, rotation);
  const Vector3 c(intensity * diffuse.r, intensity * diffuse.g, intensity * diffuse.b);
  for (int i = 0; i < count; ++i) {
    if (mask[i] == 0) continue;
    const float k = l.Dot(normals[i]);
    // The direction points away from the light, so a surface facing it has a negative product: (0,
    // 0, -1) on normal (0, 0, 1) gives k = -1 and adds the whole of c.
    if (k < 0.0f) colors[i] += (-k) * c;
  }
}

void DirectionalLight::AccumulateSpecular(const Matrix3& rotation, const Vector3&, float, const Vector3* vertices,
                                          const Vector3* normals, int count, const uint8_t* mask, const Vector3& eye,
                                          Vector3* colors) const {
  const Vector3 l = Vector3::MultiplyMatrix(direction, rotation);
  const Vector3 c(intensity * specular.r, intensity * specular.g, intensity * specular.b);
  for (int i = 0; i < count; ++i) {
    if (mask[i] == 0) continue;
    const Vector3 v = eye - vertices[i];
    // Mirrors the light's direction about the normal, giving the way the reflected light leaves
    // the vertex.
    const Vector3 f = l - (2.0f * l.Dot(normals[i])) * normals[i];
    const float k = v.Dot(f);
    // Dividing k squared by the squared length of v removes the eye's distance without a square
    // root: v = (0, 0, 2) and f = (0, 0, 1) give 4 / 4 = 1. An eye exactly on the vertex has k = 0
    // and is skipped before the division.
    if (k > 0.0f) colors[i] += (k * k / v.SquaredLength()) * c;
  }
}
