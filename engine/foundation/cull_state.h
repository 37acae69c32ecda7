#pragma once

#include <cstdint>

#include "engine/foundation/render_state.h"

// Render state of kind cull: face culling.
class CullState : public RenderState {
 public:
  static const TypeRecord TYPE;
  enum FrontValue { FRONT_CCW = 0, FRONT_CW = 1 };
  static const char* const FRONT_NAMES[2];
  enum CullValue { CULL_FRONT = 0, CULL_BACK = 1 };
  static const char* const CULL_NAMES[2];
  static constexpr int STREAM_SIZE = 9;

  CullState();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  // Creates the kind's default instance and enters it in DefaultRenderStates.
  static int RegisterDefaultState();
  static void ReleaseDefaultState();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override { return RS_CULL; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  bool enabled;        // parameter ID 1274
  int32_t front_face;  // parameter ID 1275
  int32_t cull_face;   // parameter ID 1276

 protected:
  ~CullState() override = default;
};
