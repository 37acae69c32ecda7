#pragma once

#include <cstdint>

#include "engine/foundation/render_state.h"

// Render state of kind dither: dithering.
class DitherState : public RenderState {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 1;

  DitherState();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  // Creates the kind's default instance and enters it in DefaultRenderStates.
  static int RegisterDefaultState();
  static void ReleaseDefaultState();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override { return RS_DITHER; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  bool enabled;  // parameter ID 1324

 protected:
  ~DitherState() override = default;
};
