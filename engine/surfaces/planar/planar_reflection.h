/*
 * Declares a node that pairs a subtree with a mirror mesh and keeps the plane, stencil value and
 * reflectance the mirror pass needs. It holds both by reference and remembers their own force-cull
 * flags, so they can be lent to a draw and given back on destruction.
 */
#pragma once

#include <cstdint>

#include "engine/foundation/node.h"
#include "engine/foundation/tri_mesh.h"

// Draws a subtree that lives elsewhere in the graph and its mirror image in
// a plane mesh. Both are kept force-culled outside this node's draw.
class PlanarReflection : public Node {
 public:
  static const TypeRecord TYPE;

  PlanarReflection();
  PlanarReflection(Spatial* reflected, TriMesh* plane, float reflectance);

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
  // Reports the reflected subtree but not the plane mesh.
  void GetHeldSpatials(std::vector<RefPtr<Spatial>*>& held) override { held.push_back(&m_reflected); }
  void ComputeWorldBound() override;

  Spatial* GetReflected() const { return m_reflected; }
  TriMesh* GetPlane() const { return m_plane; }
  bool GetReflectedOwnForceCull() const { return m_reflected_own_cull; }
  bool GetPlaneOwnForceCull() const { return m_plane_own_cull; }

  float reflectance = 0.0f;
  // Plane normal of unit length once computed; all zero if no usable triangle was found.
  Vector3 normal{0.0f, 0.0f, 0.0f};
  Vector3 point_on_plane{0.0f, 0.0f, 0.0f};
  // Stays 0 in a default-constructed node until Load fills it.
  int32_t stencil_value = 0;

 protected:
  ~PlanarReflection() override;

 private:
  void TakeReferences();
  void RestoreOwnCull();
  void SetCull();

  RefPtr<Spatial> m_reflected;
  RefPtr<TriMesh> m_plane;
  // Valid only after TakeReferences; RestoreOwnCull writes these two values back.
  bool m_reflected_own_cull = false;
  bool m_plane_own_cull = false;
};
