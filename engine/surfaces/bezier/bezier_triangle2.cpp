/*
 * Defines the degree-2 triangle patch's type record, stream factory and string tree. Tessellate
 * only fixes the degree and leaves the sampling to BezierTriangle::TessellateDegree.
 */
#include "engine/surfaces/bezier/bezier_triangle2.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord BezierTriangle2::TYPE("QsgBezierTriangle2", &BezierTriangle::TYPE);

int BezierTriangle2::RegisterStreamFactory() {
  // The :: reaches the free function, which the member of the same name would otherwise hide.
  return ::RegisterStreamFactory(TYPE, &BezierTriangle2::CreateFromStream, nullptr);
}

Object* BezierTriangle2::CreateFromStream(Stream& stream) {
  return stream.LoadNew<BezierTriangle2>();
}

StringTree* BezierTriangle2::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  // The qualified call avoids virtual dispatch, which would come back to this override without
  // end.
  tree->AddChild(BezierTriangle::BuildStringTree(true));
  return tree;
}

bool BezierTriangle2::Tessellate(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                                 const Vector2* texture, TriMesh& target, int& vertex_start,
                                 int& triangle_start) const {
  return TessellateDegree(2, level, control_quantity, points, colors, texture, target, vertex_start, triangle_start);
}
