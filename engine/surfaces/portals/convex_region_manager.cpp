/*
 * Chooses what to draw by finding the BSP node that contains the eye point. If that node is a
 * convex region, drawing starts there and spreads through its portals; otherwise the outside child
 * is drawn, if there is one. The eye point is worked out anew from the renderer's camera on each
 * Draw.
 */
#include "engine/surfaces/portals/convex_region_manager.h"

#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/surfaces/portals/convex_region.h"

const TypeRecord ConvexRegionManager::TYPE("QsgConvexRegionManager", &BspNode::TYPE);

ConvexRegionManager::ConvexRegionManager(bool near_test) : near_plane_test(near_test) {}

int ConvexRegionManager::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &ConvexRegionManager::CreateFromStream, nullptr);
}

Object* ConvexRegionManager::CreateFromStream(Stream& stream) {
  return stream.LoadNew<ConvexRegionManager>();
}

void ConvexRegionManager::Load(Stream& stream, StreamLink& link) {
  BspNode::Load(stream, link);
  stream.Read(near_plane_test);
}

void ConvexRegionManager::Save(Stream& stream) const {
  BspNode::Save(stream);
  stream.Write(near_plane_test);
}

StringTree* ConvexRegionManager::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(BspNode::BuildStringTree(true));
  return tree;
}

int ConvexRegionManager::GetStreamSize() const {
  return BspNode::GetStreamSize() + 1;
}

// Null covers two cases: no containing node was found, or the node found is not a convex region.
// Draw treats both as being outside.
ConvexRegion* ConvexRegionManager::GetContainingRegion(const Vector3& point) {
  BspNode* node = GetContainingNode(point);
  return node ? node->CastTo<ConvexRegion>() : nullptr;
}

void ConvexRegionManager::Draw(Renderer& renderer) {
  RefPtr<Camera> camera = renderer.GetCamera();
  if (!camera) return;
  Vector3 eye = camera->GetLocation();
  // Only the local copy moves. With the eye at the origin, direction (0, 0, 1) and near distance
  // 0.5, the lookup uses (0, 0, 0.5), which can already lie beyond a portal.
  if (near_plane_test) eye += camera->near_distance * camera->GetDirection();
  if (ConvexRegion* region = GetContainingRegion(eye)) {
    region->Draw(renderer);
  } else if (RefPtr<Spatial> outside = GetOutside()) {
    outside->DrawPaid(renderer);
  }
}
