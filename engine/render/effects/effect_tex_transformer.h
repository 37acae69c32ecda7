#pragma once

#include <cstdint>

#include "engine/foundation/effect_state.h"

// Draws the owner mesh like the model effect, under a texture matrix built
// from an animated translation, rotation and scale on one or every unit,
// optionally with texturing off on every unit but one.
class EffectTexTransformer : public EffectState {
 public:
  static const TypeRecord TYPE;
  static constexpr int MAX_UNITS = 8;

  EffectTexTransformer();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  static Object* CreateDefault();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  Object* Clone() const override { return nullptr; }
  void PostLoad() override {}
  int GetKind() const override { return 9; }
  bool Initialize() override;
  bool Draw() override;

  int GetTextureUnits() const { return m_texture_units; }

  int32_t transform_order = 0;
  int32_t transformed_unit = 0;
  int32_t single_textured_unit = 0;
  float translate_x = 0.0f, translate_y = 0.0f, translate_z = 0.0f;
  float rotate_x = 0.0f, rotate_y = 0.0f, rotate_z = 0.0f;
  float scale_x = 1.0f, scale_y = 1.0f, scale_z = 1.0f;

 protected:
  ~EffectTexTransformer() override = default;

 private:
  void LoadTransform() const;

  int m_texture_units = 0;
};
