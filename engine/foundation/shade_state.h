#pragma once

#include <cstdint>

#include "engine/foundation/render_state.h"

// Render state of kind shade: shade model.
class ShadeState : public RenderState {
 public:
  static const TypeRecord TYPE;
  enum ShadeValue { SHADE_FLAT = 0, SHADE_SMOOTH = 1 };
  static const char* const SHADE_NAMES[2];
  static constexpr int STREAM_SIZE = 4;

  ShadeState();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  // Creates the kind's default instance and enters it in DefaultRenderStates.
  static int RegisterDefaultState();
  static void ReleaseDefaultState();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override { return RS_SHADE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  int32_t mode;  // parameter ID 1474

 protected:
  ~ShadeState() override = default;
};
