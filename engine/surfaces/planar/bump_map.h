#pragma once

#include "engine/foundation/blending_state.h"
#include "engine/foundation/light.h"
#include "engine/foundation/node.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/multi_pass.h"

// Lights a subtree per pixel: a pass of a tangent-space normal map dotted
// with per-vertex light vectors, then the ordinary drawing multiplied on it.
class BumpMap : public Node, public BumpLightSource {
 public:
  static const TypeRecord TYPE;

  BumpMap();
  BumpMap(Spatial* object, Texture* normal_map, Light* light, bool modulated_stages);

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
  void Draw(Renderer& renderer) override;
  void GetHeldSpatials(std::vector<RefPtr<Spatial>*>& held) override { held.push_back(&m_object); }
  void ComputeWorldBound() override;

  // Writes the light's direction at each vertex, in the vertex's tangent
  // frame and encoded as (v + 1) / 2, into the mesh's colours.
  void ComputeLightVectors(TriMesh* mesh) override;
  void ScaleDiffuseStage(int unit_count, float factor);
  void ScaleAmbientStage(float factor);

  // The texture state of the bump pass.
  TextureState* GetPassTextureState() const { return modulated ? m_modulated_state : m_plain_state; }
  Spatial* GetObject() const { return m_object; }
  Texture* GetNormalMap() const { return m_normal_map; }
  Light* GetLight() const { return m_light; }
  BlendingState* GetBlendingState() const { return m_blending_state; }
  bool GetObjectOwnForceCull() const { return m_object_own_cull; }

  bool modulated = false;

 protected:
  ~BumpMap() override;

 private:
  RefPtr<Spatial> m_object;
  RefPtr<Texture> m_normal_map;
  RefPtr<TextureState> m_plain_state;
  RefPtr<TextureState> m_modulated_state;
  RefPtr<Light> m_light;
  RefPtr<BlendingState> m_blending_state;
  bool m_object_own_cull = false;
};
