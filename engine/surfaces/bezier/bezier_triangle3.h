/*
 * Declares the concrete triangle patch of degree 3, which holds no extra data and ties the degree,
 * the control count and the stream factory to the shared triangle code.
 */
#pragma once

#include "engine/surfaces/bezier/bezier_triangle.h"

// The cubic triangle patch: 10 control points.
class BezierTriangle3 : public BezierTriangle {
 public:
  static const TypeRecord TYPE;

  BezierTriangle3() = default;
  // Degree 3 over the given 10 index entries.
  explicit BezierTriangle3(std::vector<int32_t> indices) : BezierTriangle(3, std::move(indices)) {}

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;
  // Rows of 4 + 3 + 2 + 1 points, matching the degree Tessellate passes on.
  int GetControlQuantity() const override { return 10; }
  bool Tessellate(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                  const Vector2* texture, TriMesh& target, int& vertex_start, int& triangle_start) const override;

 protected:
  ~BezierTriangle3() override = default;
};
