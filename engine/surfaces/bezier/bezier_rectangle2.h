/*
 * Declares the concrete rectangle patch of degree 2, which adds no data of its own and binds the
 * degree, the control count and the stream factory to the shared rectangle code.
 */
#pragma once

#include "engine/surfaces/bezier/bezier_rectangle.h"

// The biquadratic rectangle patch: 3 x 3 control vertices.
class BezierRectangle2 : public BezierRectangle {
 public:
  static const TypeRecord TYPE;

  BezierRectangle2() = default;
  // Degree 2 over the given 9 index entries.
  explicit BezierRectangle2(std::vector<int32_t> indices) : BezierRectangle(2, std::move(indices)) {}

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;
  // (2 + 1)^2, which has to agree with the degree Tessellate passes on.
  int GetControlQuantity() const override { return 9; }
  bool Tessellate(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                  const Vector2* texture, TriMesh& target, int& vertex_start, int& triangle_start) const override;

 protected:
  ~BezierRectangle2() override = default;
};
