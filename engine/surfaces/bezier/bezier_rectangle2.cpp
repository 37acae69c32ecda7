/*
 * Defines the degree-2 rectangle patch's type record, stream factory and string tree. Tessellate
 * only fixes the degree and leaves the sampling to BezierRectangle::TessellateDegree.
 */
#include "engine/surfaces/bezier/bezier_rectangle2.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord BezierRectangle2::TYPE("QsgBezierRectangle2", &BezierRectangle::TYPE);

int BezierRectangle2::RegisterStreamFactory() {
  // The leading :: is needed: the plain name would find this member, which takes no arguments.
  return ::RegisterStreamFactory(TYPE, &BezierRectangle2::CreateFromStream, nullptr);
}

Object* BezierRectangle2::CreateFromStream(Stream& stream) {
  return stream.LoadNew<BezierRectangle2>();
}

StringTree* BezierRectangle2::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  // Passing true matters here, since a false would add a deferred tree instead of the base's
  // contents.
  tree->AddChild(BezierRectangle::BuildStringTree(true));
  return tree;
}

bool BezierRectangle2::Tessellate(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                                  const Vector2* texture, TriMesh& target, int& vertex_start,
                                  int& triangle_start) const {
  return TessellateDegree(2, level, control_quantity, points, colors, texture, target, vertex_start, triangle_start);
}
