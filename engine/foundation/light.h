#pragma once

#include <cstdint>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/matrix3.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/object.h"
#include "engine/foundation/vector3.h"

// Abstract light source. A LightNode hands it the node's world matrix every
// frame and a LightTargetNode the world matrix of its target; LightStates
// carry lights to the leaves and the renderer applies them.
class Light : public Object {
 public:
  static const TypeRecord TYPE;
  enum Type { FREE = 0, TARGET = 1 };
  enum LightType { LT_AMBIENT = 0, LT_DIRECTIONAL = 1, LT_POINT = 2, LT_SPOT = 3 };
  static const char* const TYPE_NAMES[2];
  static constexpr int STREAM_SIZE = 63;

  static int RegisterStreamFactory();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  virtual int GetLightType() const = 0;
  virtual void UpdateTarget(const Matrix4& target_world) = 0;
  virtual void UpdateDirection() = 0;
  virtual void UpdateTargetDistance() = 0;
  virtual void UpdateWorldState(const Matrix4& world) = 0;
  // Software lighting: colours accumulate (they are not cleared first); the
  // normals are taken to be unit length; mask holds one byte per vertex.
  virtual void AccumulateDiffuse(const Matrix3& rotation, const Vector3& translation, float scale,
                                 const Vector3* vertices, const Vector3* normals, int count, const uint8_t* mask,
                                 Vector3* colors) const = 0;
  virtual void AccumulateSpecular(const Matrix3& rotation, const Vector3& translation, float scale,
                                  const Vector3* vertices, const Vector3* normals, int count, const uint8_t* mask,
                                  const Vector3& eye, Vector3* colors) const = 0;
  // Runs the light's controllers, first to last (Controller::UpdateChain: once
  // per pass and time however many light states and nodes name the light).
  void Update(float time);

  int32_t type = FREE;
  Vector3 target_position{0.0f, 0.0f, 0.0f};
  float target_distance = 0.0f;
  ColorRGB ambient{0.0f, 0.0f, 0.0f};   // parameter ID 1124
  ColorRGB diffuse{0.0f, 0.0f, 0.0f};   // 1125
  ColorRGB specular{0.0f, 0.0f, 0.0f};  // 1126
  float constant_attenuation = 1.0f;    // 1127
  float linear_attenuation = 0.0f;      // 1128
  float quadratic_attenuation = 0.0f;   // 1129
  float intensity = 1.0f;               // 1130
  bool attenuate = false;               // 1131
  bool on = true;                       // 1132
  bool specular_after_texture = true;   // 1133

 protected:
  ~Light() override = default;
  Light();
};

namespace light_detail {
// The aiming of a TARGET spot or directional light: turns target - location by
// the rotation chosen by view axis and flip, then by the roll about it.
Vector3 AimDirection(const Vector3& location, const Vector3& target, const Vector3& up_hint, int view_axis,
                     bool view_flip, float roll_degrees);
// Translation (last column) and third column of a world matrix.
inline Vector3 Translation(const Matrix4& m) {
  return Vector3(m(0, 3), m(1, 3), m(2, 3));
}
inline Vector3 Column(const Matrix4& m, int c) {
  return Vector3(m(0, c), m(1, c), m(2, c));
}
}  // namespace light_detail
