#pragma once

#include "engine/surfaces/bezier/bezier_cylinder.h"

// The cylinder patch between two quadratic curves: 6 control points.
class BezierCylinder2 : public BezierCylinder {
 public:
  static const TypeRecord TYPE;

  BezierCylinder2() = default;
  // Degree 2 over the given 6 index entries, cylinder level 0.
  explicit BezierCylinder2(std::vector<int32_t> indices) : BezierCylinder(2, std::move(indices)) {}

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;
  int GetControlQuantity() const override { return 6; }
  bool Tessellate(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                  const Vector2* texture, TriMesh& target, int& vertex_start, int& triangle_start) const override;

 protected:
  ~BezierCylinder2() override = default;
};
