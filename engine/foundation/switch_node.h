#pragma once

#include <cstdint>

#include "engine/foundation/node.h"

// Node that draws and picks only its active child (-1: none). Every other
// pass runs over all children.
class SwitchNode : public Node {
 public:
  static const TypeRecord TYPE;
  static constexpr int SN_INVALID_CHILD = -1;

  explicit SwitchNode(int quantity = 1, int grow_by = 1);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  void Draw(Renderer& renderer) override;
  void Pick(const Vector3& origin, const Vector3& direction, std::vector<PickRecord*>& results) override;

  void SetActiveChild(int index) { m_active = index; }
  int GetActiveChild() const { return m_active; }

 protected:
  ~SwitchNode() override = default;
  // The active child, or null when the index selects nothing.
  Spatial* ActiveChild() const;

  int32_t m_active = SN_INVALID_CHILD;
};
