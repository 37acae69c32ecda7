#pragma once

#include <cstdint>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/render_state.h"

// Render state of kind material: surface material for lighting.
class MaterialState : public RenderState {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 56;

  MaterialState();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  // Creates the kind's default instance and enters it in DefaultRenderStates.
  static int RegisterDefaultState();
  static void ReleaseDefaultState();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override { return RS_MATERIAL; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  ColorRGB emissive;  // parameter ID 1077
  ColorRGB ambient;   // parameter ID 1075
  ColorRGB diffuse;   // parameter ID 1074
  ColorRGB specular;  // parameter ID 1076
  float shininess;    // parameter ID 1078
  float alpha;        // parameter ID 1079

 protected:
  ~MaterialState() override = default;
};
