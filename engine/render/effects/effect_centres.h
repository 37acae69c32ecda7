#pragma once

#include <vector>

class Spatial;
class TriMesh;
class Vector3;

// The distinct vertex positions of a mesh, kept as indices into its vertex
// container so that every read sees the vertices' current positions.
class EffectCentres {
 public:
  // The owner as a TriMesh, or null when it is absent or of another kind.
  static TriMesh* OwnerMesh(Spatial* owner);

  // One entry per distinct position (bitwise comparison), in vertex order.
  void Build(const TriMesh& mesh);
  int GetCount() const { return static_cast<int>(m_indices.size()); }
  const std::vector<int>& GetIndices() const { return m_indices; }
  // The current position of centre i; false when its vertex is gone.
  bool GetPosition(const TriMesh& mesh, int i, Vector3& position) const;

 private:
  std::vector<int> m_indices;
};
