#pragma once

#include <cstdint>

#include "engine/foundation/light.h"
#include "engine/foundation/node.h"
#include "engine/foundation/tri_mesh.h"

// Draws a caster that lives elsewhere in the graph together with the plane
// mesh it shadows. Both are kept force-culled outside this node's draw.
class PlanarShadow : public Node {
 public:
  static const TypeRecord TYPE;

  PlanarShadow();
  PlanarShadow(Spatial* caster, TriMesh* plane, Light* light);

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
  void GetHeldSpatials(std::vector<RefPtr<Spatial>*>& held) override { held.push_back(&m_caster); }
  void ComputeWorldBound() override;

  Spatial* GetCaster() const { return m_caster; }
  TriMesh* GetPlane() const { return m_plane; }
  Light* GetLight() const { return m_light; }
  bool GetCasterOwnForceCull() const { return m_caster_own_cull; }
  bool GetPlaneOwnForceCull() const { return m_plane_own_cull; }

  Vector3 normal{0.0f, 0.0f, 0.0f};
  Vector3 point_on_plane{0.0f, 0.0f, 0.0f};
  int32_t stencil_value = 0;

 protected:
  ~PlanarShadow() override;

 private:
  void TakeReferences();
  void RestoreOwnCull();
  void SetCull();

  RefPtr<Spatial> m_caster;
  RefPtr<TriMesh> m_plane;
  RefPtr<Light> m_light;
  bool m_caster_own_cull = false;
  bool m_plane_own_cull = false;
};

// The plane of a mesh's first triangle (unit normal), or false without one.
bool PlaneOfFirstTriangle(const TriMesh* mesh, Vector3& normal, Vector3& point);
