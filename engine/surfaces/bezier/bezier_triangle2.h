/*
 * Declares the concrete triangle patch of degree 2, which adds no data of its own and binds the
 * degree, the control count and the stream factory to the shared triangle code.
 */
#pragma once

#include "engine/surfaces/bezier/bezier_triangle.h"

// The quadratic triangle patch: 6 control points.
class BezierTriangle2 : public BezierTriangle {
 public:
  static const TypeRecord TYPE;

  BezierTriangle2() = default;
  // Degree 2 over the given 6 index entries.
  explicit BezierTriangle2(std::vector<int32_t> indices) : BezierTriangle(2, std::move(indices)) {}

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;
  // Rows of 3 + 2 + 1 points, matching the degree Tessellate passes on.
  int GetControlQuantity() const override { return 6; }
  bool Tessellate(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                  const Vector2* texture, TriMesh& target, int& vertex_start, int& triangle_start) const override;

 protected:
  ~BezierTriangle2() override = default;
};
