#pragma once

#include "engine/surfaces/bsp/bsp_node.h"

class ConvexRegion;

// The root of a cell-and-portal scene: its BSP subtrees end in convex
// regions; each frame it draws only the region holding the eye point (and
// what that region sees through its portals), or the outside scene in child
// slot 1 when the eye is in no region.
class ConvexRegionManager : public BspNode {
 public:
  static const TypeRecord TYPE;

  explicit ConvexRegionManager(bool near_plane_test = false);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetStreamSize() const override;
  void Draw(Renderer& renderer) override;

  RefPtr<Spatial> GetOutside() const { return GetChild(COINCIDENT); }
  RefPtr<Spatial> SetOutside(Spatial* outside) { return SetChild(COINCIDENT, outside); }
  RefPtr<Spatial> DetachOutside() { return DetachChildAt(COINCIDENT); }

  ConvexRegion* GetContainingRegion(const Vector3& point);

  // When set, the eye point moves forward by the camera's near distance.
  bool near_plane_test = false;

 protected:
  ~ConvexRegionManager() override = default;
};
