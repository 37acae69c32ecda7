#pragma once

#include <cstdint>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/render_state.h"

// Render state of kind fog: fog.
class FogState : public RenderState {
 public:
  static const TypeRecord TYPE;
  enum DensityValue { DENSITY_LINEAR = 0, DENSITY_EXP = 1, DENSITY_EXPSQR = 2 };
  static const char* const DENSITY_NAMES[3];
  enum ApplyValue { APPLY_VERTEX = 0, APPLY_PIXEL = 1 };
  static const char* const APPLY_NAMES[2];
  static constexpr int STREAM_SIZE = 33;

  FogState();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  // Creates the kind's default instance and enters it in DefaultRenderStates.
  static int RegisterDefaultState();
  static void ReleaseDefaultState();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override { return RS_FOG; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  bool enabled;              // parameter ID 1374
  float start;               // parameter ID 1375
  float end;                 // parameter ID 1376
  float density;             // parameter ID 1377
  ColorRGB color;            // parameter ID 1378
  int32_t density_function;  // parameter ID 1379
  int32_t apply_function;    // parameter ID 1380

 protected:
  ~FogState() override = default;
};
