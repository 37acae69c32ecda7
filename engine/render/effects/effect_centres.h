#pragma once

#include <vector>

#include "engine/foundation/scene_charge.h"

class Spatial;
class TriMesh;
class Vector3;

// The distinct vertex positions of a mesh, kept as indices into its vertex
// container so that every read sees the vertices' current positions.
class EffectCentres {
 public:
  // The owner as a TriMesh, or null when it is absent or of another kind.
  static TriMesh* OwnerMesh(Spatial* owner);

  // One entry per distinct position (bitwise comparison), in vertex order;
  // none when the scene has no room for the list.
  void Build(const TriMesh& mesh);
  int GetCount() const { return static_cast<int>(m_indices.size()); }
  const std::vector<int>& GetIndices() const { return m_indices; }
  // The current position of centre i; false when its vertex is gone.
  bool GetPosition(const TriMesh& mesh, int i, Vector3& position) const;

  // The indices 0 .. count - 1 ordered by their positions' bits, equal
  // positions in index order, so that each distinct position is one run.
  static std::vector<int> OrderByPosition(const Vector3* positions, int count);
  static bool SamePosition(const Vector3& a, const Vector3& b);

 private:
  std::vector<int> m_indices;
  SceneCharge m_charge;
};
