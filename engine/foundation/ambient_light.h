/*
 * Fits a light without place or direction into the Light interface. World, target and direction
 * updates do nothing, and the two accumulate methods leave the caller's output arrays untouched,
 * so ambient light is not added there per vertex.
 */
#pragma once

#include "engine/foundation/light.h"

// Light that only sets the global ambient colour.
class AmbientLight : public Light {
 public:
  static const TypeRecord TYPE;

  AmbientLight() = default;

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;

  int GetLightType() const override { return LT_AMBIENT; }
  void UpdateTarget(const Matrix4&) override {}
  void UpdateDirection() override {}
  // Resets the inherited distance to 0, since there is no target to measure to.
  void UpdateTargetDistance() override { target_distance = 0.0f; }
  void UpdateWorldState(const Matrix4&) override {}
  void AccumulateDiffuse(const Matrix3&, const Vector3&, float, const Vector3*, const Vector3*, int, const uint8_t*,
                         Vector3*) const override {}
  void AccumulateSpecular(const Matrix3&, const Vector3&, float, const Vector3*, const Vector3*, int, const uint8_t*,
                          const Vector3&, Vector3*) const override {}

 protected:
  ~AmbientLight() override = default;
};
