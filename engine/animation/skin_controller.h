#pragma once

#include <cstddef>
#include <vector>

#include "engine/foundation/controller.h"
#include "engine/foundation/scene_charge.h"
#include "engine/foundation/vector3.h"
#include "engine/foundation/weak_link.h"

class Geometry;
class Spatial;

// Deforms a geometry by bones: every influenced vertex becomes the weighted
// sum of its offsets carried by the bones' world matrices; the others follow
// the geometry's own world matrix from their first-seen positions. The result
// is in world space, so the geometry is drawn with an identity model matrix.
// The geometry's bound follows at once; the normals of every geometry reading
// its vertices are left stale, to be rebuilt once when next read, however
// many skins moved them.
// Bones are held by weak links.
class SkinController : public Controller {
 public:
  static const TypeRecord TYPE;

  struct Influence {
    int32_t vertex = 0;
    float weight = 0.0f;
    Vector3 offset{0.0f, 0.0f, 0.0f};
  };

  SkinController();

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
  // Rebuilds the vertices; returns true. The time is not used.
  bool Update(float time) override;
  // Besides the vertices and influences it pays itself, a run walks every
  // bone's list: one unit each, and one for the run.
  std::size_t GetUpdateWork() const override;

  // Adds a bone with its influences; returns its index.
  int AddBone(Spatial* bone, std::vector<Influence> influences);
  int GetBoneQuantity() const { return static_cast<int>(m_bones.size()); }
  Spatial* GetBone(int i) const { return m_bones[static_cast<std::size_t>(i)]; }
  const std::vector<Influence>& GetInfluences(int i) const { return m_influences[static_cast<std::size_t>(i)]; }
  bool IsPrepared() const { return m_prepared; }

  // The controlled object when it is a Geometry.
  Geometry* GetGeometry() const;
  // Marks the influenced vertices and copies the current positions.
  void PrepareBindPose();

 protected:
  ~SkinController() override;

 private:
  int TotalInfluences() const;

  std::vector<WeakLink<Spatial>> m_bones;
  std::vector<std::vector<Influence>> m_influences;
  bool m_prepared = false;
  std::vector<bool> m_influenced;
  std::vector<Vector3> m_bind_positions;
  // The scene's bytes the bind positions and marks hold.
  SceneCharge m_bind_charge;
};
