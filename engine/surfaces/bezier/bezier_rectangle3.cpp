/*
 * Defines the degree-3 rectangle patch's type record, stream factory and string tree. Tessellate
 * only supplies the degree, and the work happens in BezierRectangle::TessellateDegree.
 */
#include "engine/surfaces/bezier/bezier_rectangle3.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord BezierRectangle3::TYPE("QsgBezierRectangle3", &BezierRectangle::TYPE);

int BezierRectangle3::RegisterStreamFactory() {
  // Qualified with :: because the class's own function of this name hides the free one inside the
  // member.
  return ::RegisterStreamFactory(TYPE, &BezierRectangle3::CreateFromStream, nullptr);
}

Object* BezierRectangle3::CreateFromStream(Stream& stream) {
  return stream.LoadNew<BezierRectangle3>();
}

StringTree* BezierRectangle3::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  // The base part is built in full here, as the deferred case has already returned above.
  tree->AddChild(BezierRectangle::BuildStringTree(true));
  return tree;
}

bool BezierRectangle3::Tessellate(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                                  const Vector2* texture, TriMesh& target, int& vertex_start,
                                  int& triangle_start) const {
  return TessellateDegree(3, level, control_quantity, points, colors, texture, target, vertex_start, triangle_start);
}
