#pragma once

#include <utility>

#include "engine/surfaces/bezier/bezier_patch.h"

// Triangular Bezier patches, sampled on a triangular grid of 2^L + 1 rows by
// recursive midpoint subdivision along rows, columns and the anti-diagonal.
// The control points run in rows: row j holds n + 1 - j points b(i, j).
class BezierTriangle : public BezierPatch {
 public:
  static const TypeRecord TYPE;

  static int RegisterStreamFactory();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;

  int GetKind() const override { return KIND_TRIANGLE; }
  int GetVertexQuantity(int level) const override;
  int GetTriangleQuantity(int level) const override;

  // The triangles of one patch at the level, from the vertex start, at the triangle start (advanced).
  static void BuildIndices(TriMesh& target, int level, int vertex_start, int& triangle_start);

 protected:
  ~BezierTriangle() override = default;
  BezierTriangle() = default;
  BezierTriangle(int degree, std::vector<int32_t> indices) : BezierPatch(degree, std::move(indices)) {}

  // Tessellation of a patch of degree n (its (n + 1)(n + 2) / 2 index entries).
  bool TessellateDegree(int n, int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                        const Vector2* texture, TriMesh& target, int& vertex_start, int& triangle_start) const;
};
