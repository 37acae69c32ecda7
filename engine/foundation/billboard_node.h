#pragma once

#include "engine/foundation/camera.h"
#include "engine/foundation/node.h"

// Node that turns about its model y axis toward the camera when drawn. Its
// update pass stores only the time; the draw computes its world triple and
// matrices with the facing turn and then updates its children.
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
  float GetLastUpdateTime() const { return m_last_time; }

 protected:
  ~BillboardNode() override = default;

 private:
  float m_last_time;
  bool m_children_placed = false;
};
