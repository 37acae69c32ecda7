#pragma once

#include "engine/foundation/camera.h"
#include "engine/foundation/node.h"
#include "engine/foundation/placement_stamp.h"

// Node that turns about its model y axis toward the camera when drawn. Its
// update pass stores only the time; the draw computes its world triple and
// matrices with the facing turn and then updates its children, paying for
// each, once per pass and time while the node's world state stays the same.
class BillboardNode : public Node {
 public:
  static const TypeRecord TYPE;

  explicit BillboardNode(int quantity = 1, int grow_by = 1);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  void UpdateWorldState(float time) override;
  void Draw(Renderer& renderer) override;

  void UpdateFacing(const Camera& camera);
  // Places the node under its parent's current world state with the turn of
  // its last placement, leaving its children alone.
  void PlaceWithLastTurn();
  const Matrix3& GetLastTurn() const { return m_facing; }
  float GetLastUpdateTime() const { return m_last_time; }

 protected:
  ~BillboardNode() override = default;

 private:
  // The world triple without the turn.
  void ComputeUnturnedTriple();
  // The world matrices from the parent's world matrix with the turn.
  void ComputeMatrices(const Matrix3& facing);

  float m_last_time;
  Matrix3 m_facing = Matrix3::IDENTITY;
  bool m_children_placed = false;
  PlacementStamp m_placement;
};
