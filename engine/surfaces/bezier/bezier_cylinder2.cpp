/*
 * Fixes the shared cylinder tessellation at degree 2 and gives the class its stream identity. The
 * type record chains to BezierCylinder's, and the factory makes a default patch, whose degree and
 * indices come from the stream.
 */
#include "engine/surfaces/bezier/bezier_cylinder2.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord BezierCylinder2::TYPE("QsgBezierCylinder2", &BezierCylinder::TYPE);

int BezierCylinder2::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &BezierCylinder2::CreateFromStream, nullptr);
}

Object* BezierCylinder2::CreateFromStream(Stream& stream) {
  return stream.LoadNew<BezierCylinder2>();
}

StringTree* BezierCylinder2::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(BezierCylinder::BuildStringTree(true));
  return tree;
}

bool BezierCylinder2::Tessellate(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                                 const Vector2* texture, TriMesh& target, int& vertex_start,
                                 int& triangle_start) const {
  // The 2 is a constant, not m_degree: a loaded degree cannot alter the 2 (2 + 1) = 6 entries that
  // GetControlQuantity promises.
  return TessellateDegree(2, level, control_quantity, points, colors, texture, target, vertex_start, triangle_start);
}
