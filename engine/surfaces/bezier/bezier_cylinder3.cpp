/*
 * Fixes the shared cylinder tessellation at degree 3 and gives the class its stream identity. The
 * type record chains to BezierCylinder's, and the factory makes a default patch, whose degree and
 * indices come from the stream.
 */
#include "engine/surfaces/bezier/bezier_cylinder3.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord BezierCylinder3::TYPE("QsgBezierCylinder3", &BezierCylinder::TYPE);

int BezierCylinder3::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &BezierCylinder3::CreateFromStream, nullptr);
}

Object* BezierCylinder3::CreateFromStream(Stream& stream) {
  return stream.LoadNew<BezierCylinder3>();
}

StringTree* BezierCylinder3::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(BezierCylinder::BuildStringTree(true));
  return tree;
}

bool BezierCylinder3::Tessellate(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                                 const Vector2* texture, TriMesh& target, int& vertex_start,
                                 int& triangle_start) const {
  // The 3 is a constant, not m_degree: a loaded degree cannot alter the 2 (3 + 1) = 8 entries that
  // GetControlQuantity promises.
  return TessellateDegree(3, level, control_quantity, points, colors, texture, target, vertex_start, triangle_start);
}
