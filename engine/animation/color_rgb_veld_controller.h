#pragma once

#include "engine/animation/vector_veld_controller.h"

// Animates an RGB colour field from keys on the demo timeline; the demo keys
// carry alpha 1 and the written components are clamped to [0, 1].
class ColorRGBVeldController : public VectorVeldController {
 public:
  static const TypeRecord TYPE;
  static const VectorKeyLayout LAYOUT;

  ColorRGBVeldController();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }

 protected:
  ~ColorRGBVeldController() override = default;
  ParamC* CreateParameter(const char* name, const float* field) const override;
  bool ReadParameter(const ParamC* parameter, int ticks, float* value) const override;
  void StoreValue(const float* value, float* field) const override;
};
