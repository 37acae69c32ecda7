#pragma once

#include "engine/foundation/render_state.h"

// Render state of kind CgFX: attaches an effect file of the host to the part
// of the graph below it. Here it is built as far as its default instance and
// its stream record (Object's record alone); the effect binding comes later.
class CgFXState : public RenderState {
 public:
  static const TypeRecord TYPE;

  CgFXState() = default;

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  static int RegisterDefaultState();
  static void ReleaseDefaultState();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override { return RS_CGFX; }
  StringTree* BuildStringTree(bool full) const override;

 protected:
  ~CgFXState() override = default;
};
