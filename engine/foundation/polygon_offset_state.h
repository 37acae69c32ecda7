#pragma once

#include <cstdint>

#include "engine/foundation/render_state.h"

// Render state of kind polygonoffset: depth offset of filled, line and point polygons.
class PolygonOffsetState : public RenderState {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 11;

  PolygonOffsetState();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  // Creates the kind's default instance and enters it in DefaultRenderStates.
  static int RegisterDefaultState();
  static void ReleaseDefaultState();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override { return RS_POLYGONOFFSET; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  bool fill_enabled;   // parameter ID 1424
  bool line_enabled;   // parameter ID 1425
  bool point_enabled;  // parameter ID 1426
  float scale;         // parameter ID 1427
  float bias;          // parameter ID 1428

 protected:
  ~PolygonOffsetState() override = default;
};
