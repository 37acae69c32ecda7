#pragma once

#include "engine/foundation/effect_state.h"

class TriMesh;

// The effect every exported mesh carries: it issues the owner mesh's indexed
// draw call (triangles or one strip) from the arrays the renderer set up.
class EffectModel : public EffectState {
 public:
  static const TypeRecord TYPE;

  EffectModel() = default;

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  static Object* CreateDefault();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;
  Object* Clone() const override { return nullptr; }
  void PostLoad() override {}
  int GetKind() const override { return 0; }
  bool Draw() override;

  // Indices the mesh's draw call reads: 3 per triangle, or triangles + 2 for a strip.
  static int IndexCount(const TriMesh& mesh);
  // True when the index container holds every index the draw reads and each
  // of them is below element_limit (the fewest elements of the enabled arrays).
  // The walk is paid into the frame bound first; false when it is refused.
  static bool IndicesFit(const TriMesh& mesh, int element_limit);
  // Issues the mesh's indexed draw, its indices paid into the frame bound
  // first; outside a renderer's checked draw of the mesh they are checked
  // against its vertices before.
  static void DrawIndices(TriMesh& mesh);

 protected:
  ~EffectModel() override = default;
};
