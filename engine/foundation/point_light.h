/*
 * Declares a light that is defined by its location alone. A world matrix passed to
 * UpdateWorldState supplies that location, and the Accumulate methods then light vertices from it.
 * The target and direction hooks therefore have nothing to compute.
 */
#pragma once

#include "engine/foundation/light.h"

// Light at a location, shining in every direction.
class PointLight : public Light {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = Light::STREAM_SIZE + 12;

  PointLight() = default;

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  int GetLightType() const override { return LT_POINT; }
  void UpdateTarget(const Matrix4&) override {}
  void UpdateDirection() override {}
  // With no target to measure to, the distance is set to zero.
  void UpdateTargetDistance() override { target_distance = 0.0f; }
  // Location = translation of the matrix.
  void UpdateWorldState(const Matrix4& world) override;
  // Vertices and normals are in model space; rotation, translation and scale are the transform
  // that takes them to the light's space.
  void AccumulateDiffuse(const Matrix3& rotation, const Vector3& translation, float scale, const Vector3* vertices,
                         const Vector3* normals, int count, const uint8_t* mask, Vector3* colors) const override;
  // The eye must be in the same model space as the vertices.
  void AccumulateSpecular(const Matrix3& rotation, const Vector3& translation, float scale, const Vector3* vertices,
                          const Vector3* normals, int count, const uint8_t* mask, const Vector3& eye,
                          Vector3* colors) const override;

  Vector3 location{0.0f, 0.0f, 0.0f};

 protected:
  ~PointLight() override = default;
};
