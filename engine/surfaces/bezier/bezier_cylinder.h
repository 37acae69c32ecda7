#pragma once

#include <utility>

#include "engine/surfaces/bezier/bezier_patch.h"

// Ruled patches between a bottom and a top Bezier curve of the same degree:
// P(u, v) = (1 - v) B(u) + v T(u). Along the curves the grid follows the
// mesh's level L, across them the patch's own cylinder level C.
class BezierCylinder : public BezierPatch {
 public:
  static const TypeRecord TYPE;
  // Highest cylinder level a stream may carry.
  static constexpr int MAX_CYLINDER_LEVEL = 12;

  static int RegisterStreamFactory();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  // Fails the load for a cylinder level outside 0..MAX_CYLINDER_LEVEL.
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  int GetKind() const override { return KIND_CYLINDER; }
  int GetVertexQuantity(int level) const override;
  int GetTriangleQuantity(int level) const override;

  int GetCylinderLevel() const { return m_cylinder_level; }

  // The triangles of one patch at the levels, from the vertex start, at the triangle start (advanced).
  static void BuildIndices(TriMesh& target, int level, int cylinder_level, int vertex_start, int& triangle_start);

 protected:
  ~BezierCylinder() override = default;
  BezierCylinder() = default;
  BezierCylinder(int degree, std::vector<int32_t> indices) : BezierPatch(degree, std::move(indices)) {}

  // Tessellation of a patch of degree n (its 2 (n + 1) index entries, bottom curve first).
  bool TessellateDegree(int n, int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                        const Vector2* texture, TriMesh& target, int& vertex_start, int& triangle_start) const;

  int32_t m_cylinder_level = 0;
};
