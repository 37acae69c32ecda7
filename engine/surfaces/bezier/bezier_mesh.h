#pragma once

#include <vector>

#include "engine/foundation/geometry.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/scene_charge.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/surfaces/bezier/bezier_patch.h"

// A surface of Bezier patches. Its own arrays hold the control data (points,
// optional colours and unit-0 texture coordinates, in parallel); the patches
// are tessellated together into one inner TriMesh, which draws, picks and
// resolves render states for the mesh. Loading keeps the stored tessellation.
class BezierMesh : public Geometry {
 public:
  static const TypeRecord TYPE;

  BezierMesh();
  // Over the control data (colours and texture coordinates may be null or
  // empty), tessellated at level 0.
  BezierMesh(int control_quantity, SmartVector3fDataContainer* points, SmartColorRGBDataContainer* colors,
             SmartVector2fDataContainer* texture, std::vector<RefPtr<BezierPatch>> patches);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  // Keeps the stored level and inner mesh whatever the patches hold; a link
  // the stream does not know gives a null patch.
  void Link(Stream& stream, StreamLink& link) override;
  bool Register(Stream& stream) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  Object* FindByName(const char* name) override;
  void CollectByName(const char* name, std::vector<Object*>& found) override;

  void Pick(const Vector3& origin, const Vector3& direction, std::vector<PickRecord*>& results) override;
  // The inner mesh's draw; nothing after a refused tessellation.
  void Draw(Renderer& renderer) override;
  // Geometry's, then the inner mesh takes over the world transform.
  void UpdateWorldState(float time) override;
  // Geometry's, then the inner mesh takes over the world bound.
  void ComputeWorldBound() override;
  void PassRenderStates(RenderStateStack& stack) override;

  // Rebuilds the inner mesh at the level; false, changing nothing, for a level
  // outside 0..BezierPatch::MAX_LEVEL or counts beyond what a mesh holds.
  // Patches that are null or read outside the control arrays add nothing.
  // The arrays (and the patches' tangents while they are made) are held from
  // the scene's budget: refused, or out of memory, the inner mesh is left
  // empty, the answer is false and the mesh draws nothing.
  bool SetTessellationLevel(int level);
  bool IsTessellationRefused() const { return m_tessellation_refused; }

  int GetTessellationLevel() const { return m_tessellation_level; }
  int GetPatchQuantity() const { return static_cast<int>(m_patches.size()); }
  BezierPatch* GetPatch(int i) const;
  TriMesh* GetInnerMesh() const { return m_inner_mesh; }
  // Control points that every given control array holds.
  int GetControlQuantity() const;

 protected:
  ~BezierMesh() override;

 private:
  // Whether patch i takes part in the tessellation.
  bool IsUsable(const BezierPatch* patch) const;
  // Vertex and triangle totals of the usable patches at the level; false when too large.
  bool CountTotals(int level, int& vertices, int& triangles) const;
  const ColorRGB* ControlColors() const;
  const Vector2* ControlTexture() const;
  // Leaves the inner mesh without arrays.
  void EmptyInnerMesh();

  std::vector<RefPtr<BezierPatch>> m_patches;
  RefPtr<TriMesh> m_inner_mesh;
  int32_t m_tessellation_level = 0;
  SceneCharge m_tessellation_charge;
  bool m_tessellation_refused = false;
};
