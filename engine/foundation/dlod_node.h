#pragma once

#include <vector>

#include "engine/foundation/camera.h"
#include "engine/foundation/placement_stamp.h"
#include "engine/foundation/switch_node.h"

// Switch node that picks its child by the camera's distance from its
// level-of-detail centre: child i is active when the squared distance lies in
// [min_i^2, max_i^2), both scaled by the world scale. The draw updates the
// node and its subtree, paying for each spatial, once per pass and time while
// the world state above it stays the same; the choice pays for each child
// range it tests.
class DlodNode : public SwitchNode {
 public:
  static const TypeRecord TYPE;

  explicit DlodNode(int quantity = 1, int grow_by = 1);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  void UpdateWorldState(float time) override;
  void Draw(Renderer& renderer) override;

  void SelectChild(const Camera& camera);
  void SetModelDistance(int index, float minimum, float maximum);
  void SetModelMinDistance(int index, float minimum);
  void SetModelMaxDistance(int index, float maximum);

  Vector3 model_lod_centre{0.0f, 0.0f, 0.0f};
  Vector3 world_lod_centre{0.0f, 0.0f, 0.0f};
  const std::vector<float>& GetModelMinDistances() const { return m_model_min; }
  const std::vector<float>& GetModelMaxDistances() const { return m_model_max; }
  const std::vector<float>& GetWorldMinSquared() const { return m_world_min_squared; }
  const std::vector<float>& GetWorldMaxSquared() const { return m_world_max_squared; }
  float GetLastUpdateTime() const { return m_last_time; }

 protected:
  ~DlodNode() override = default;

 private:
  // Grows an array and its world counterpart so that index fits.
  void Reserve(std::vector<float>& model, std::vector<float>& world, int index) const;
  // The node's and its subtree's world state at the last update time, the
  // world centre and the world ranges; false once the frame is spent.
  bool Place();

  float m_last_time;
  std::vector<float> m_model_min;
  std::vector<float> m_model_max;
  std::vector<float> m_world_min_squared;
  std::vector<float> m_world_max_squared;
  PlacementStamp m_placement;
};
