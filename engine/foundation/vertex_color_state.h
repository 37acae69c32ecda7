#pragma once

#include <cstdint>

#include "engine/foundation/render_state.h"

// Render state of kind vertexcolor: per-vertex colours feeding a material colour.
class VertexColorState : public RenderState {
 public:
  static const TypeRecord TYPE;
  enum SourceValue {
    SOURCE_EMISSION = 0,
    SOURCE_AMBIENT = 1,
    SOURCE_DIFFUSE = 2,
    SOURCE_SPECULAR = 3,
    SOURCE_AMBIENT_AND_DIFFUSE = 4
  };
  static const char* const SOURCE_NAMES[5];
  enum FaceValue { FACE_FRONT = 0, FACE_BACK = 1, FACE_FRONT_AND_BACK = 2 };
  static const char* const FACE_NAMES[3];
  static constexpr int STREAM_SIZE = 9;

  VertexColorState();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  // Creates the kind's default instance and enters it in DefaultRenderStates.
  static int RegisterDefaultState();
  static void ReleaseDefaultState();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override { return RS_VERTEXCOLOR; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  bool enabled;  // parameter ID 1526
  int32_t mode;  // parameter ID 1524
  int32_t face;  // parameter ID 1525

 protected:
  ~VertexColorState() override = default;
};
