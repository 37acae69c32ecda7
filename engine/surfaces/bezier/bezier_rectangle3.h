/*
 * Declares the concrete rectangle patch of degree 3, which holds no extra data and ties the
 * degree, the control count and the stream factory to the shared rectangle code.
 */
#pragma once

#include "engine/surfaces/bezier/bezier_rectangle.h"

// The bicubic rectangle patch: 4 x 4 control vertices.
class BezierRectangle3 : public BezierRectangle {
 public:
  static const TypeRecord TYPE;

  BezierRectangle3() = default;
  // Degree 3 over the given 16 index entries.
  explicit BezierRectangle3(std::vector<int32_t> indices) : BezierRectangle(3, std::move(indices)) {}

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;
  // (3 + 1)^2, which has to agree with the degree Tessellate passes on.
  int GetControlQuantity() const override { return 16; }
  bool Tessellate(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                  const Vector2* texture, TriMesh& target, int& vertex_start, int& triangle_start) const override;

 protected:
  ~BezierRectangle3() override = default;
};
