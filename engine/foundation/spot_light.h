/*
 * Extends a point light with an aim, cone values and a view orientation. Direction and target
 * distance come from the same difference, target_position minus location, so both need updating
 * after either point moves.
 */
#pragma once

#include <cstdint>

#include "engine/foundation/point_light.h"

// Point light limited to a cone; a TARGET spot light is aimed at its target.
class SpotLight : public PointLight {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = PointLight::STREAM_SIZE + 23;

  SpotLight();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  // Must equal the bytes Save writes for the object: Stream::SaveToBuffer compares the two and
  // fails the whole save when they differ.
  int GetStreamSize() const override;

  int GetLightType() const override { return LT_SPOT; }
  void UpdateTarget(const Matrix4& target_world) override;
  // Not normalised: location (0, 0, 0) and target (0, 0, -5) give (0, 0, -5), whose length 5 is
  // the target distance. Coinciding points give a zero vector.
  void UpdateDirection() override { direction = target_position - location; }
  void UpdateTargetDistance() override { target_distance = (target_position - location).Length(); }
  void UpdateWorldState(const Matrix4& world) override;
  void AccumulateDiffuse(const Matrix3&, const Vector3&, float, const Vector3*, const Vector3*, int, const uint8_t*,
                         Vector3*) const override {}
  void AccumulateSpecular(const Matrix3&, const Vector3&, float, const Vector3*, const Vector3*, int, const uint8_t*,
                          const Vector3&, Vector3*) const override {}

  void SetAngle(float degrees) { angle = degrees; }

  Vector3 direction{0.0f, 0.0f, -1.0f};
  float angle = 90.0f;    // parameter ID 1775, degrees
  float exponent = 0.0f;  // parameter ID 1776
  uint8_t view_axis = 2;
  bool view_flip = false;
  bool inherit_up = false;
  float roll = 0.0f;  // parameter ID 1774, degrees

 protected:
  ~SpotLight() override = default;
};
