/*
 * Defines the degree-3 triangle patch's type record, stream factory and string tree. Tessellate
 * only supplies the degree, and the work happens in BezierTriangle::TessellateDegree.
 */
#include "engine/surfaces/bezier/bezier_triangle3.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord BezierTriangle3::TYPE("QsgBezierTriangle3", &BezierTriangle::TYPE);

int BezierTriangle3::RegisterStreamFactory() {
  // Without the :: the lookup would stop at this class's own function, which takes no arguments.
  return ::RegisterStreamFactory(TYPE, &BezierTriangle3::CreateFromStream, nullptr);
}

Object* BezierTriangle3::CreateFromStream(Stream& stream) {
  return stream.LoadNew<BezierTriangle3>();
}

StringTree* BezierTriangle3::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  // Naming the base class is essential: a virtual call would land in this override again and
  // recurse.
  tree->AddChild(BezierTriangle::BuildStringTree(true));
  return tree;
}

bool BezierTriangle3::Tessellate(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                                 const Vector2* texture, TriMesh& target, int& vertex_start,
                                 int& triangle_start) const {
  return TessellateDegree(3, level, control_quantity, points, colors, texture, target, vertex_start, triangle_start);
}
