/*
 * Streams a point light and adds its diffuse and specular share to vertex colours.
 * UpdateWorldState sets the location, which both Accumulate methods first carry into model space,
 * so vertices and normals need no transform of their own. Results are added to colors and vertices
 * with a zero mask are skipped, so several lights can be summed into one array.
 */
#include "engine/foundation/point_light.h"

#include <cmath>

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord PointLight::TYPE("QsgPointLight", &Light::TYPE);

int PointLight::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &PointLight::CreateFromStream, nullptr);
}

Object* PointLight::CreateFromStream(Stream& stream) {
  return stream.LoadNew<PointLight>();
}

void PointLight::Load(Stream& stream, StreamLink& link) {
  Light::Load(stream, link);
  // The location follows the base data, in the order Save writes it.
  stream.Read(location);
}

void PointLight::Save(Stream& stream) const {
  Light::Save(stream);
  stream.Write(location);
}

StringTree* PointLight::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatVector3("location =", location));
  tree->AddChild(Light::BuildStringTree(true));
  return tree;
}

int PointLight::GetMemorySize() const {
  return Light::GetMemorySize() + 12;
}

int PointLight::GetStreamSize() const {
  // STREAM_SIZE already includes Light's constant, so the sum starts from Object's size.
  return Object::GetStreamSize() + STREAM_SIZE;
}

void PointLight::UpdateWorldState(const Matrix4& world) {
  location = light_detail::Translation(world);
}

namespace {

Vector3 ModelSpaceLocation(const Vector3& location, const Matrix3& rotation, const Vector3& translation, float scale) {
  // Undoes translation, rotation and scale; scale must not be zero. With identity rotation,
  // translation (1, 0, 0) and scale 2, a light at (5, 0, 0) lands at (2, 0, 0).
  return (1.0f / scale) * Vector3::MultiplyMatrix(location - translation, rotation);
}

}  // namespace

void PointLight::AccumulateDiffuse(const Matrix3& rotation, const Vector3& translation, float scale,
                                   const Vector3* vertices, const Vector3* normals, int count, const uint8_t* mask,
                                   Vector3* colors) const {
  const Vector3 l = ModelSpaceLocation(location, rotation, translation, scale);
  const Vector3 c(intensity * diffuse.r, intensity * diffuse.g, intensity * diffuse.b);
  for (int i = 0; i < count; ++i) {
    if (mask[i] == 0) continue;
    const Vector3 d = l - vertices[i];
    const float k = normals[i].Dot(d);
    // For a unit normal, k / length is the cosine of the angle to the light. Vertices facing away
    // are skipped, and so is one at the light itself, where k is 0, which avoids dividing by zero.
    if (k > 0.0f) colors[i] += (k / d.Length()) * c;
  }
}

void PointLight::AccumulateSpecular(const Matrix3& rotation, const Vector3& translation, float scale,
                                    const Vector3* vertices, const Vector3* normals, int count, const uint8_t* mask,
                                    const Vector3& eye, Vector3* colors) const {
  const Vector3 l = ModelSpaceLocation(location, rotation, translation, scale);
  const Vector3 c(intensity * specular.r, intensity * specular.g, intensity * specular.b);
  for (int i = 0; i < count; ++i) {
    if (mask[i] == 0) continue;
    const Vector3 d = l - vertices[i];
    // Mirrors the light direction about the normal: normal (0, 0, 1) and d (1, 0, 1) give f (-1,
    // 0, 1).
    const Vector3 f = (2.0f * normals[i].Dot(d)) * normals[i] - d;
    const Vector3 v = eye - vertices[i];
    const float k = f.Dot(v);
    // One square root normalises both vectors, and a positive k rules out a zero length in either.
    // The cosine is used as it is, with no exponent.
    if (k > 0.0f) colors[i] += (k / std::sqrt(v.SquaredLength() * f.SquaredLength())) * c;
  }
}
