/*
 * Declares the three-float form of the vector controller, in which LAYOUT tells the base class how
 * to read a raw key and the protected overrides handle the typed parameter.
 */
#pragma once

#include "engine/animation/vector_veld_controller.h"

// Animates a three-float vector field from keys on the demo timeline.
class Vector3VeldController : public VectorVeldController {
 public:
  static const TypeRecord TYPE;
  static const VectorKeyLayout LAYOUT;

  Vector3VeldController();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }

 protected:
  ~Vector3VeldController() override = default;
  ParamC* CreateParameter(const char* name, const float* field) const override;
  bool ReadParameter(const ParamC* parameter, int ticks, float* value) const override;
};
