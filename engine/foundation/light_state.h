#pragma once

#include "engine/foundation/light.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/render_state.h"

// Render state of kind light: up to eight lights that apply below a node.
// Resolving merges every LightState on a leaf's path into a new one.
class LightState : public RenderState {
 public:
  static const TypeRecord TYPE;
  static constexpr int MAX_LIGHTS = 8;
  static constexpr int STREAM_SIZE = 4 * MAX_LIGHTS;

  LightState() = default;

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  static int RegisterDefaultState();
  static void ReleaseDefaultState();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override { return RS_LIGHT; }
  void Load(Stream& stream, StreamLink& link) override;
  void Link(Stream& stream, StreamLink& link) override;
  bool Register(Stream& stream) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  Object* FindByName(const char* name) override;
  void CollectByName(const char* name, std::vector<Object*>& found) override;

  // The union of the lights of column entries 0..depth, nearest the root
  // first, without two lights of one object ID, at most eight.
  RenderState* SelectFromStack(int depth, RenderState* const* column) const override;
  // The state's controllers, then each light's.
  void Update(float time) override;

  // The index the light went to; 8 for null, a light of an ID already held, or a full state.
  int AttachLight(Light* light);
  // Empties the first entry holding a light of the same ID; its index, or 8.
  int RemoveLight(const Light* light);
  RefPtr<Light> DetachLight(int index);
  void DetachAllLights();
  Light* GetLight(int index) const;
  int GetQuantity() const;

 protected:
  ~LightState() override;

 private:
  // AttachLight without telling resolves of the change; for merged states.
  int Enter(Light* light);

  RefPtr<Light> m_lights[MAX_LIGHTS];
};
