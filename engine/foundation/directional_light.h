#pragma once

#include <cstdint>

#include "engine/foundation/light.h"

// Light shining along a direction from infinitely far away. Its record starts
// with a point light's layout, but its base is Light: it is not a PointLight.
class DirectionalLight : public Light {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = Light::STREAM_SIZE + 15;

  DirectionalLight();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  int GetLightType() const override { return LT_DIRECTIONAL; }
  void UpdateTarget(const Matrix4& target_world) override;
  void UpdateDirection() override { direction = target_position - location; }
  void UpdateTargetDistance() override { target_distance = (target_position - location).Length(); }
  void UpdateWorldState(const Matrix4& world) override;
  void AccumulateDiffuse(const Matrix3& rotation, const Vector3& translation, float scale, const Vector3* vertices,
                         const Vector3* normals, int count, const uint8_t* mask, Vector3* colors) const override;
  void AccumulateSpecular(const Matrix3& rotation, const Vector3& translation, float scale, const Vector3* vertices,
                          const Vector3* normals, int count, const uint8_t* mask, const Vector3& eye,
                          Vector3* colors) const override;

  Vector3 location{0.0f, 0.0f, 0.0f};  // not streamed; set by the light's node
  Vector3 direction{0.0f, 0.0f, 1.0f};
  uint8_t view_axis = 2;
  bool view_flip = false;
  bool inherit_up = false;
  float roll = 0.0f;  // parameter ID 1724, degrees

 protected:
  ~DirectionalLight() override = default;
};
