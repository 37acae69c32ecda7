/*
 * Declares a scene node with a single counted light. The node feeds the light its placement in
 * UpdateWorldState and includes it in streaming and name searches.
 */
#pragma once

#include "engine/foundation/light.h"
#include "engine/foundation/node.h"
#include "engine/foundation/ref_ptr.h"

// Node that carries a light placed by the node's world matrix with its offset.
class LightNode : public Node {
 public:
  static const TypeRecord TYPE;

  explicit LightNode(int quantity = 1, int grow_by = 1, Light* light = nullptr);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Link(Stream& stream, StreamLink& link) override;
  bool Register(Stream& stream) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  Object* FindByName(const char* name) override;
  void CollectByName(const char* name, std::vector<Object*>& found) override;
  void UpdateWorldState(float time) override;

  Light* GetLight() const { return m_light; }
  // The former light loses this node's reference. Null is allowed: methods that call into the
  // light test for it first.
  void SetLight(Light* light) { m_light = light; }

 protected:
  ~LightNode() override;

 private:
  // A counted reference, so a light also held by light states outlives this node.
  RefPtr<Light> m_light;
};
