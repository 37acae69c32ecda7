#pragma once

#include "engine/surfaces/bezier/bezier_cylinder.h"

// The cylinder patch between two cubic curves: 8 control points.
class BezierCylinder3 : public BezierCylinder {
 public:
  static const TypeRecord TYPE;

  BezierCylinder3() = default;
  // Degree 3 over the given 8 index entries, cylinder level 0.
  explicit BezierCylinder3(std::vector<int32_t> indices) : BezierCylinder(3, std::move(indices)) {}

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;
  int GetControlQuantity() const override { return 8; }
  bool Tessellate(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                  const Vector2* texture, TriMesh& target, int& vertex_start, int& triangle_start) const override;

 protected:
  ~BezierCylinder3() override = default;
};
