#pragma once

#include <utility>

#include "engine/surfaces/bezier/bezier_patch.h"

// Tensor-product patches over the unit square, sampled on a (2^L + 1)^2 grid
// by recursive midpoint subdivision. Index entry (n + 1) j + i names control
// vertex Q(j, i): i runs along u, j along v.
class BezierRectangle : public BezierPatch {
 public:
  static const TypeRecord TYPE;

  static int RegisterStreamFactory();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;

  int GetKind() const override { return KIND_RECTANGLE; }
  int GetVertexQuantity(int level) const override;
  int GetTriangleQuantity(int level) const override;

  // The triangles of one patch at the level, from the vertex start, at the triangle start (advanced).
  static void BuildIndices(TriMesh& target, int level, int vertex_start, int& triangle_start);

 protected:
  ~BezierRectangle() override = default;
  BezierRectangle() = default;
  BezierRectangle(int degree, std::vector<int32_t> indices) : BezierPatch(degree, std::move(indices)) {}

  // Tessellation of a patch of degree n (its (n + 1)^2 index entries).
  bool TessellateDegree(int n, int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                        const Vector2* texture, TriMesh& target, int& vertex_start, int& triangle_start) const;
};
